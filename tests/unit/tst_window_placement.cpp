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

    void atPointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QPoint>("expected");

        const QRect screen(0, 0, 1920, 1080);
        const QSize window(420, 760);
        // Panels 32 px thick on each edge in turn; the pointer on an icon in it.
        QTest::newRow("top panel: below the panel, centred on the pointer")
            << QPoint(1000, 16) << QRect(0, 32, 1920, 1048) << screen << window << true
            << QPoint(790, 32);
        QTest::newRow("a panel that reserves no space: 4 px below the pointer")
            << QPoint(1000, 16) << screen << screen << window << true << QPoint(790, 21);
        QTest::newRow("top panel, right end: flush right")
            << QPoint(1900, 16) << QRect(0, 32, 1920, 1048) << screen << window << true
            << QPoint(1500, 32);
        QTest::newRow("bottom panel: above the pointer")
            << QPoint(1000, 1064) << QRect(0, 0, 1920, 1048) << screen << window << true
            << QPoint(790, 288);
        QTest::newRow("bottom panel, left end: flush left")
            << QPoint(10, 1064) << QRect(0, 0, 1920, 1048) << screen << window << true
            << QPoint(0, 288);
        QTest::newRow("bottom panel that reserves no space: 4 px above the pointer")
            << QPoint(1000, 1064) << screen << screen << window << true << QPoint(790, 300);
        QTest::newRow("left panel, upper part: beside the panel, below the pointer")
            << QPoint(16, 200) << QRect(32, 0, 1888, 1080) << screen << window << true
            << QPoint(32, 205);
        QTest::newRow("left panel, lower part: above the pointer")
            << QPoint(16, 900) << QRect(32, 0, 1888, 1080) << screen << window << true
            << QPoint(32, 136);
        QTest::newRow("right panel, upper part: flush with the panel")
            << QPoint(1904, 100) << QRect(0, 0, 1888, 1080) << screen << window << true
            << QPoint(1468, 105);
        QTest::newRow("right panel near the bottom: kept inside at the top")
            << QPoint(1904, 600) << QRect(0, 0, 1888, 1080) << screen << window << true
            << QPoint(1468, 0);
        QTest::newRow("second screen, left of the first, bottom panel")
            << QPoint(-600, 1000) << QRect(-1280, 0, 1280, 992) << QRect(-1280, 0, 1280, 1024)
            << window << true << QPoint(-810, 232);
        QTest::newRow("taller than the space: top edge on the area's top")
            << QPoint(1000, 16) << QRect(0, 32, 1920, 600) << QRect(0, 0, 1920, 632) << window
            << true << QPoint(790, 32);
        QTest::newRow("taller than the space, panel below: top edge on the area's top")
            << QPoint(1000, 616) << QRect(0, 0, 1920, 600) << QRect(0, 0, 1920, 632) << window
            << true << QPoint(790, 0);
        QTest::newRow("wider than the space: left edge on the area's left")
            << QPoint(150, 16) << QRect(0, 32, 300, 1048) << QRect(0, 0, 300, 1080) << window
            << true << QPoint(0, 32);
        QTest::newRow("no visible area")
            << QPoint(1000, 16) << QRect() << screen << window << false << QPoint();
    }

    void atPointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, visible);
        QFETCH(QRect, screen);
        QFETCH(QSize, window);
        QFETCH(bool, placed);
        QFETCH(QPoint, expected);
        const std::optional<QPoint> place = positionAtPointer(pointer, visible, screen, window);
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
