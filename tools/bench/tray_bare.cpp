#include "util/startup_trace.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>

// The yardstick for the tray click: the least a tray program does to drop a Qt Quick
// window down. A tray icon, and a hidden 360×680 window holding one rectangle and
// one text, shown or hidden by a click on the icon. With QUIB_TRACE set it writes
// the same show and frame events as the program, so the bench reads both alike.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("quib-bench-tray"));
    application.setQuitOnLastWindowClosed(false);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"black\"\n"
                      "Text { anchors.centerIn: parent; text: \"QUIB\"; color: \"white\" } }",
                      QUrl());
    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setColor(Qt::black);
    window.resize(360, 680);
    auto* root = qobject_cast<QQuickItem*>(component.create());
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    StartupTrace::watchWindow(&window);
    StartupTrace::watchShows(&window);

    QPixmap pixels(22, 22);
    pixels.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(pixels)};
    QObject::connect(&icon, &QSystemTrayIcon::activated, &window,
                     [&window](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger) return;
                         if (window.isVisible()) {
                             window.hide();
                             return;
                         }
                         StartupTrace::mark(QStringLiteral("window-shown"));
                         window.show();
                         window.raise();
                         window.requestActivate();
                     });
    icon.show();
    return application.exec();
}
