#include "main_window.h"
#include "window_placement.h"

#include <QTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("expected");

        // A 1920x1080 screen with a 24 px panel on top; the icon sits in the panel.
        const QRect screen(0, 24, 1920, 1056);
        const QSize window(420, 760);
        QTest::newRow("centred under the icon")
            << QRect(1000, 1, 22, 22) << screen << window << true << QPoint(801, 27);
        QTest::newRow("right end: flush with the right edge")
            << QRect(1890, 1, 22, 22) << screen << window << true << QPoint(1500, 27);
        QTest::newRow("left end: flush with the left edge")
            << QRect(2, 1, 22, 22) << screen << window << true << QPoint(0, 27);
        QTest::newRow("too tall: bottom on the bottom, top above the area")
            << QRect(1000, 1, 22, 22) << screen << QSize(420, 1100) << true << QPoint(801, -20);
        QTest::newRow("wider than the screen: flush right")
            << QRect(100, 1, 22, 22) << QRect(0, 24, 300, 1056) << window << true
            << QPoint(-120, 27);
        QTest::newRow("second screen to the right")
            << QRect(3100, 0, 24, 24) << QRect(1920, 0, 1280, 1024) << window << true
            << QPoint(2780, 28);
        QTest::newRow("tray at the bottom: pushed up above it")
            << QRect(1800, 1050, 24, 24) << QRect(0, 0, 1920, 1040) << window << true
            << QPoint(1500, 280);
        QTest::newRow("no icon rectangle") << QRect() << screen << window << false << QPoint();
        QTest::newRow("no visible area")
            << QRect(1000, 1, 22, 22) << QRect() << window << false << QPoint();
    }

    void placement()
    {
        QFETCH(QRect, icon);
        QFETCH(QRect, visible);
        QFETCH(QSize, window);
        QFETCH(bool, placed);
        QFETCH(QPoint, expected);
        const std::optional<QPoint> place = positionUnderStatusItem(icon, visible, window);
        QCOMPARE(place.has_value(), placed);
        if (placed) QCOMPARE(*place, expected);
    }

    void savedFrameIsRestoredOnlyOnAScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("restored");
        QTest::newRow("on the first screen") << QRect(100, 100, 420, 760) << true;
        QTest::newRow("partly on the second screen") << QRect(3000, 900, 420, 760) << true;
        QTest::newRow("off every screen") << QRect(6000, 100, 420, 760) << false;
        QTest::newRow("in the gap below the smaller screen")
            << QRect(2000, 1100, 420, 200) << false;
        QTest::newRow("nothing saved") << QRect() << false;
    }

    void savedFrameIsRestoredOnlyOnAScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(bool, restored);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(MainWindow::frameIsOnAScreen(frame, screens), restored);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
