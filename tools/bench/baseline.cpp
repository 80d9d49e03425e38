#include "probes.h"
#include "util/startup_trace.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickView>
#include <QTimer>

// The yardstick for start-up and memory: the least a Qt Quick program does to
// show one black window with one text. Reports its first frame and, after the
// same settling time the driver gives the app, its resident size; then quits.
int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    QQuickView view;
    StartupTrace::watchWindow(&view);
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(420, 760);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { color: \"black\"\n"
                      "Text { anchors.centerIn: parent; text: \"QUIB\"; color: \"white\" } }",
                      QUrl());
    view.setContent(QUrl(), &component, component.create());

    bool first = true;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&first] {
            if (!first) return;
            first = false;
            Probes::report(QStringLiteral("first_frame_ms"), StartupTrace::sinceStartMs());
            QTimer::singleShot(1500, qApp, [] {
                Probes::report(QStringLiteral("idle_rss_kib"), double(Probes::rssKiB()));
                QCoreApplication::quit();
            });
        },
        Qt::QueuedConnection);
    view.show();
    return application.exec();
}
