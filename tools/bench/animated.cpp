#include "probes.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickView>
#include <QTimer>

// The yardstick for animated pictures: the stock way to show them, two
// AnimatedImage items in a bare Qt Quick window, each as wide as QUIB's log tile.
//   quib-bench-animated <picture> <picture> <width>
// Reports the CPU time of 10 s of playing, after a second to settle; then quits.
namespace {
constexpr int settleMs = 1000;
constexpr int measureMs = 10000;
} // namespace

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    if (argc < 4) {
        qWarning("usage: quib-bench-animated <picture> <picture> <width>");
        return 2;
    }
    QQuickView view;
    view.setColor(Qt::black);
    view.resize(420, 760);
    const QVariantMap properties{
        {QStringLiteral("first"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))},
        {QStringLiteral("second"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]))},
        {QStringLiteral("tileWidth"), QString::fromLocal8Bit(argv[3]).toDouble()}};
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    required property url first
    required property url second
    required property real tileWidth
    color: "black"
    width: 420; height: 760
    Row {
        x: 20; y: 20; spacing: 10
        AnimatedImage {
            source: first; width: tileWidth; fillMode: Image.PreserveAspectFit
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : width
        }
        AnimatedImage {
            source: second; width: tileWidth; fillMode: Image.PreserveAspectFit
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : width
        }
    }
})",
                      QUrl());
    view.setContent(QUrl(), &component, component.createWithInitialProperties(properties));
    view.show();
    int swaps = 0;
    QTimer::singleShot(settleMs, qApp, [&view, &swaps] {
        const double before = Probes::cpuMs();
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&swaps] { ++swaps; });
        QTimer::singleShot(measureMs, qApp, [before, &swaps] {
            Probes::report(QStringLiteral("shown_cpu_ms"), Probes::cpuMs() - before);
            Probes::report(QStringLiteral("frames_drawn"), swaps);
            QCoreApplication::quit();
        });
    });
    return application.exec();
}
