#pragma once

#include "image_file_selector.h"
#include "local_deep_link_source.h"
#include "platform_services.h"
#include "settings_file.h"

#include <QObject>
#include <optional>

// The platform services of the desktop host, created together and registered with
// the app library's registry in a fixed order: deep-link source, file selector,
// share, settings, image network (disk cache), URL opener; then clipboard and
// haptics. The deep-link source comes first so a launching link has a taker before
// anything in the app library starts.
class HostServices : public QObject {
    Q_OBJECT
public:
    explicit HostServices(std::optional<QUrl> launchingLink, QObject* parent = nullptr);
    ~HostServices() override;

    void registerAll();

    LocalDeepLinkSource deepLinks;
    // The one owner of the settings file, read from the moment the services are made;
    // the stash, the picker and the window keep what they need in it.
    SettingsFile settings;
    ImageFileSelector files;
    MailtoShare share;
    DiskCacheImageNetwork images;
    DesktopUrlOpener opener;
    SystemClipboard clipboard;
    NoHaptics haptics;
};
