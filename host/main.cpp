#include "app_delegate.h"
#include "app_identity.h"
#include "host_services.h"
#include "instance_channel.h"
#include "instance_channel_folder.h"
#include "launch_options.h"
#include "main_window.h"
#include "pointer_as_mouse.h"
#include "root/quib_app.h"
#include "tray_watch.h"
#include "util/logging.h"
#include "util/memory_trim.h"
#include "util/startup_trace.h"

#include <QApplication>
#include <QQmlEngine>
#include <fontconfig/fontconfig.h>
#include <thread>

// quib [--background] [link]: the first launch becomes the instance; a later one
// hands its link (or a request to show the window) to it and exits. --background
// (the autostart entry's) comes up in the tray without dropping the window down.

namespace {

// The first text to need a font makes fontconfig read its configuration and font
// caches (dozens of XML and cache files): about a sixth of the work before the
// window's first frame. Begun on a thread of its own as the program starts, it is
// done while the application and the root are set up. Fontconfig is thread-safe;
// should the window's thread get there first, it only does the same work itself.
class FontconfigWarmUp {
public:
    FontconfigWarmUp() : _thread([] { FcInit(); }) {}
    ~FontconfigWarmUp() { wait(); }
    void wait()
    {
        if (_thread.joinable()) _thread.join();
    }

private:
    std::thread _thread;
};

} // namespace

int main(int argc, char** argv)
{
    StartupTrace::mark(QStringLiteral("main"));
    MemoryTrim::largeBlocksApart();
    FontconfigWarmUp fonts;
    QApplication application(argc, argv);
    StartupTrace::mark(QStringLiteral("application"));
    // StatusNotifierItem panels title the tray item with the application's name.
    // (Settings and the instance channel name their files themselves.)
    application.setApplicationName(AppIdentity::displayName());
    application.setOrganizationName(QStringLiteral("quib"));
    // The desktop entry the windows belong to (Wayland's app id, startup feedback).
    application.setDesktopFileName(AppIdentity::id());
    application.setQuitOnLastWindowClosed(false);
    // Button events reach the view from a mouse, whatever the platform says the pointer is.
    PointerAsMouse pointerAsMouse;
    application.installEventFilter(&pointerAsMouse);

    const LaunchOptions options = LaunchOptions::parse(QCoreApplication::arguments());
    const QString& linkText = options.link;
    QString folderError;
    const std::optional<QString> channelFolder = ChannelFolder::locate(&folderError);
    if (!channelFolder) {
        qCCritical(lcHost).noquote() << folderError;
        return 1;
    }
    // Decided before the heavy set-up, so a second launch is answered (or the link
    // kept) as soon as the event loop runs.
    InstanceChannel channel(*channelFolder);
    switch (channel.claim(linkText)) {
    case InstanceChannel::Claim::Forwarded:
        return 0;
    case InstanceChannel::Claim::Owner:
        break;
    case InstanceChannel::Claim::Refused:
    case InstanceChannel::Claim::OwnerUnreachable:
    case InstanceChannel::Claim::Failed:
        qCCritical(lcHost).noquote() << channel.errorString();
        return 1;
    }

    QuibApp::preload();

    const std::optional<QUrl> launching = InstanceChannel::parseLink(linkText);
    if (!launching && linkText.toUtf8().size() > InstanceChannel::maxLinkBytes)
        qCWarning(lcHost).noquote()
            << QStringLiteral("quib: the link is %1 bytes long, and QUIB opens "
                              "links of at most %2; starting without it.")
                   .arg(linkText.toUtf8().size())
                   .arg(InstanceChannel::maxLinkBytes);
    HostServices services(launching);
    // Followed for the whole run: a tray may come up after QUIB (a panel late at
    // login), go away, or be replaced by a restarted panel.
    TrayWatch trays(QGuiApplication::platformName() == QLatin1String("xcb"));
    // The root registers QUIB's own fonts first thing.
    fonts.wait();
    StartupTrace::mark(QStringLiteral("fonts-ready"));
    MainWindow window(&services, trays.available(), nullptr, true);
    StartupTrace::watchWindow(&window);
    StartupTrace::watchShows(&window);
    StartupTrace::watchFrames(&window);
    StartupTrace::watchTimeline(&window);

    AppDelegate delegate(&window);
    if (window.isPanel()) delegate.setWindowSizes(MainWindow::panelSizes());
    // A link from a second launch goes to the link intake, and the window comes up.
    QObject::connect(&channel, &InstanceChannel::linkReceived, &services.deepLinks,
                     &LocalDeepLinkSource::offer);
    QObject::connect(&channel, &InstanceChannel::linkReceived, &delegate, &AppDelegate::reopen);
    QObject::connect(&channel, &InstanceChannel::reopenRequested, &delegate, &AppDelegate::reopen);
    channel.startDelivery();
    QObject::connect(&services.files, &ImageFileSelector::openChanged, &delegate,
                     &AppDelegate::holdOpen);
    QObject::connect(window.engine(), &QQmlEngine::quit, &application, &QApplication::quit);
    QObject::connect(&window, &MainWindow::dismissRequested, &delegate, &AppDelegate::dismiss);
    QObject::connect(&delegate, &AppDelegate::trayModeChanged, &window,
                     [&window, &application](bool inTray) {
                         window.setPanel(inTray);
                         // An ordinary window quits when closed; a panel only hides.
                         application.setQuitOnLastWindowClosed(!inTray);
                         // Common on desktops without a tray (GNOME without its
                         // extension): not a fault.
                         if (!inTray)
                             qCInfo(lcHost, "no system tray; QUIB runs as an ordinary window");
                     });

    // Entries written before the quiet start existed get it now.
    if (AutostartEntry autostart; !autostart.upgrade() && !autostart.lastError().isEmpty())
        qCWarning(lcHost).noquote() << "start at login:" << autostart.lastError();

    window.start();
    delegate.launch(&trays, options.background);
    return application.exec();
}
