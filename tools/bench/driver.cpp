#include "host_services.h"
#include "main_window.h"
#include "root/quib_app.h"
#include "scenes.h"
#include "soak.h"
#include "util/startup_trace.h"

#include <QApplication>

// quib-bench-driver <startup|logscroll|drag|hidden|animated|soak [swipes]>: the
// program's root view, built
// as the program builds it (host services, main window as an ordinary window),
// driven through one scene. Settings and the disk cache follow XDG_* as usual.
int main(int argc, char** argv)
{
    // One render thread-free loop and no idle delay before a requested frame, so a
    // frame's cost is the time between two swaps when frames are asked back to back.
    StartupTrace::mark(QStringLiteral("main"));
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication application(argc, argv);
    StartupTrace::mark(QStringLiteral("application"));
    QuibApp::preload();
    application.setApplicationName(QStringLiteral("quib"));
    application.setOrganizationName(QStringLiteral("quib"));
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("startup");

    HostServices services(std::nullopt);
    StartupTrace::mark(QStringLiteral("host-services"));
    MainWindow window(&services, false, nullptr, true);
    StartupTrace::watchWindow(&window);
    Scenes scenes(&window, scene);
    Soak soak(&window, argc > 2 ? QByteArray(argv[2]).toInt() : 3000);
    if (scene == QLatin1String("soak"))
        soak.begin();
    else
        scenes.begin();
    window.start();
    window.show();
    StartupTrace::mark(QStringLiteral("shown"));
    return application.exec();
}
