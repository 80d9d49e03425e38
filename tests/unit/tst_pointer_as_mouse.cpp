#include "pointer_as_mouse.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

namespace {
// A tile with a handler per button, as the log's and stash's tiles have.
const QByteArray tileQml = R"(
import QtQuick
Rectangle {
    width: 200; height: 200
    property int primaryTaps: 0
    property int secondaryTaps: 0
    TapHandler { onTapped: parent.primaryTaps++ }
    TapHandler { acceptedButtons: Qt.RightButton; onTapped: parent.secondaryTaps++ }
}
)";
} // namespace

// A click from a pointer that the platform calls a finger (Qt's Wayland plugin says
// so of every wl_pointer) reaches only the handler of the button clicked.
class TestPointerAsMouse : public QObject {
    Q_OBJECT
private slots:
    void aClickReachesTheHandlerOfItsButton_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("left click") << true << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("right click") << true << int(Qt::RightButton) << 0 << 1;
        // What the fixture shows without the filter: the right-button handler takes
        // a left click too.
        QTest::newRow("left click, unfiltered") << false << int(Qt::LeftButton) << 1 << 1;
    }
    void aClickReachesTheHandlerOfItsButton()
    {
        QFETCH(bool, filtered);
        QFETCH(int, button);
        QFETCH(int, left);
        QFETCH(int, right);
        PointerAsMouse filter;
        if (filtered) qApp->installEventFilter(&filter);
        QPointingDevice touchpad(QStringLiteral("touchpad"), 77, QInputDevice::DeviceType::TouchPad,
                                 QPointingDevice::PointerType::Finger,
                                 QInputDevice::Capability::Position, 5, 0);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Tile.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tileQml);
        file.close();
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        QObject* root = view.rootObject();
        QVERIFY2(root, qPrintable(view.errors().isEmpty() ? QString()
                                                          : view.errors().constFirst().toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QPointF at(100, 100);
        const auto pressed = Qt::MouseButton(button);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, view.mapToGlobal(at), pressed, pressed,
                          Qt::NoModifier, &touchpad);
        QCoreApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, view.mapToGlobal(at), pressed,
                            Qt::NoButton, Qt::NoModifier, &touchpad);
        QCoreApplication::sendEvent(&view, &release);

        QCOMPARE(root->property("primaryTaps").toInt(), left);
        QCOMPARE(root->property("secondaryTaps").toInt(), right);
    }
};

QTEST_MAIN(TestPointerAsMouse)
#include "tst_pointer_as_mouse.moc"
