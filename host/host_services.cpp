#include "host_services.h"

HostServices::HostServices(std::optional<QUrl> launchingLink, QObject* parent)
    : QObject(parent), deepLinks(std::move(launchingLink)), files(&settings)
{
}

HostServices::~HostServices()
{
    // The registry does not own the services; make sure it forgets them with us.
    Platform::reset();
}

void HostServices::registerAll()
{
    Platform::registerDeepLinks(&deepLinks);
    Platform::registerFileSelector(&files);
    Platform::registerShare(&share);
    Platform::registerSettings(&settings);
    Platform::registerImageNetwork(&images);
    Platform::registerUrlOpener(&opener);
    Platform::registerClipboard(&clipboard);
    Platform::registerHaptics(&haptics);
}
