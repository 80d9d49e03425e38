#include "util/startup_trace.h"

#include <QApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>

// The yardstick for the tray click: the least a tray program does to drop a Qt Quick
// window down. A tray icon, and a hidden 360×680 window holding one rectangle and
// one text, shown or hidden by a click on the icon. With QUIB_TRACE set it writes
// the same show and frame events as the program, so the bench reads both alike.
//
// quib-bench-tray PICTURE: the window instead shows that picture (a screenshot of
// QUIB's own window) as one image at its own size: the same pixels QUIB draws, at
// the least cost of drawing them.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("quib-bench-tray"));
    application.setQuitOnLastWindowClosed(false);
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QImage pixels = picture.isEmpty() ? QImage() : QImage(picture);
    if (!picture.isEmpty() && pixels.isNull()) qFatal("quib-bench-tray: cannot read the picture");

    QQmlEngine engine;
    QQmlComponent component(&engine);
    if (pixels.isNull())
        component.setData("import QtQuick\nRectangle { color: \"black\"\n"
                          "Text { anchors.centerIn: parent; text: \"QUIB\"; color: \"white\" } }",
                          QUrl());
    else
        component.setData("import QtQuick\nImage { source: \"" +
                              QUrl::fromLocalFile(picture).toEncoded() +
                              "\"; asynchronous: false; cache: false }",
                          QUrl());
    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setColor(Qt::black);
    window.resize(pixels.isNull() ? QSize(360, 680) : pixels.size());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    StartupTrace::watchWindow(&window);
    StartupTrace::watchShows(&window);
    StartupTrace::watchTimeline(&window);

    QPixmap iconPixels(22, 22);
    iconPixels.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(iconPixels)};
    QObject::connect(&icon, &QSystemTrayIcon::activated, &window,
                     [&window](QSystemTrayIcon::ActivationReason reason) {
                         StartupTrace::step(QStringLiteral("activated"));
                         if (reason != QSystemTrayIcon::Trigger) return;
                         if (window.isVisible()) {
                             window.hide();
                             return;
                         }
                         StartupTrace::mark(QStringLiteral("window-shown"));
                         StartupTrace::step(QStringLiteral("placed"));
                         window.show();
                         StartupTrace::step(QStringLiteral("show-called"));
                         window.raise();
                         window.requestActivate();
                         StartupTrace::step(QStringLiteral("activation-asked"));
                     });
    icon.show();
    return application.exec();
}
