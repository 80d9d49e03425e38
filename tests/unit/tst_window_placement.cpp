/*
 * Checks where the window goes and how large it is, as plain rectangle arithmetic without opening
 * a window. Each data row carries an anchor, the visible area and the whole screen, and placement
 * picks the function for a tray icon or for a pointer before comparing the frame. Further tables
 * cover the size alone, for outputs where the position is not the program's to choose, and whether
 * a saved frame still touches a screen. Sizes come from MainWindow::panelSizes, so the numbers in
 * the rows must change with it.
 */
#include "main_window.h"
#include "window_placement.h"

#include <QTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    // Each row: where the tray's icon is (or, for a tray that does not say, the
    // pointer that clicked it), the screen less its panels as the desktop reports
    // it, the whole screen, and the window's frame that results.
    void placement_data()
    {
        QTest::addColumn<bool>("atPointer");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");

        // Laptop screens with a 24 px panel and its tray icon at the right end
        // (trayer): without a window manager nobody reports the panel, so the
        // visible area is the whole screen and only the icon tells where it is.
        const QRect s1366(0, 0, 1366, 768);
        const QRect s1280(0, 0, 1280, 720);
        // The icon ends at y 24 and a gap of 4 puts the top at 28, leaving 768 - 28 = 740 of
        // height. Centring would run past the right edge, so x is 1366 - 420 = 946.
        QTest::newRow("1366x768, panel on top, unreported: below the icon, 740 tall")
            << false << QRect(1342, 0, 24, 24) << s1366 << s1366 << QRect(946, 28, 420, 740);
        QTest::newRow("1366x768, panel on top, reported")
            << false << QRect(1342, 0, 24, 24) << QRect(0, 24, 1366, 744) << s1366
            << QRect(946, 28, 420, 740);
        // The icon starts at 744, so the window's bottom edge is at 740 after the gap of 4, and it
        // fills the space from the top of the screen.
        QTest::newRow("1366x768, panel at the bottom: above the icon")
            << false << QRect(1342, 744, 24, 24) << s1366 << s1366 << QRect(946, 0, 420, 740);
        QTest::newRow("1366x768, panel at the bottom, reported")
            << false << QRect(1342, 744, 24, 24) << QRect(0, 0, 1366, 744) << s1366
            << QRect(946, 0, 420, 740);
        QTest::newRow("1280x720, panel on top: 692 tall")
            << false << QRect(1256, 0, 24, 24) << s1280 << s1280 << QRect(860, 28, 420, 692);
        QTest::newRow("1280x720, panel at the bottom")
            << false << QRect(1256, 696, 24, 24) << s1280 << s1280 << QRect(860, 0, 420, 692);
        // The icon's centre is at 1000 + 11 = 1011, and half of 420 to the left of it gives x 801.
        // The top is 1 + 22 + 4 = 27, with room for the full 760.
        QTest::newRow("full size where there is room, centred under the icon")
            << false << QRect(1000, 1, 22, 22) << QRect(0, 24, 1920, 1056)
            << QRect(0, 0, 1920, 1080) << QRect(801, 27, 420, 760);
        QTest::newRow("left end: flush with the left edge")
            << false << QRect(2, 1, 22, 22) << QRect(0, 24, 1920, 1056) << QRect(0, 0, 1920, 1080)
            << QRect(0, 27, 420, 760);
        QTest::newRow("second screen to the right")
            << false << QRect(3100, 0, 24, 24) << QRect(1920, 0, 1280, 1024)
            << QRect(1920, 0, 1280, 1024) << QRect(2780, 28, 420, 760);
        // The gap alone would allow a bottom edge at 1046, but the visible area ends at 1040, and
        // the nearer limit wins: 1040 - 760 = 280.
        QTest::newRow("tray at the bottom of a tall screen: above it, full size")
            << false << QRect(1800, 1050, 24, 24) << QRect(0, 0, 1920, 1040)
            << QRect(0, 0, 1920, 1080) << QRect(1500, 280, 420, 760);
        QTest::newRow("a narrow area: the window narrows, down to its smallest")
            << false << QRect(100, 1, 22, 22) << QRect(0, 24, 380, 1056) << QRect(0, 0, 380, 1080)
            << QRect(0, 27, 380, 760);
        // The area is 300 wide but the width stops at 360, so the window runs past the area's
        // right side.
        QTest::newRow("narrower than its smallest: left edge on the area's left")
            << false << QRect(100, 1, 22, 22) << QRect(0, 24, 300, 1056) << QRect(0, 0, 300, 1080)
            << QRect(0, 27, 360, 760);

        // A StatusNotifierItem panel: the pointer on the icon stands in for it.
        const QRect s800(0, 0, 1280, 800);
        QTest::newRow("Plasma, 1280x800, 44 px panel at the bottom: 756 tall, above it")
            << true << QRect(1200, 778, 1, 1) << QRect(0, 0, 1280, 756) << s800
            << QRect(860, 0, 420, 756);
        QTest::newRow("Plasma, 1280x800, 44 px panel on top")
            << true << QRect(1200, 22, 1, 1) << QRect(0, 44, 1280, 756) << s800
            << QRect(860, 44, 420, 756);
        // The pointer counts as a rectangle one pixel high: 16 + 1 + 4 = 21. Its x centres the
        // window, 1000 - 210 = 790.
        QTest::newRow("a panel that reserves no space: 4 px below the pointer")
            << true << QRect(1000, 16, 1, 1) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(790, 21, 420, 760);
        QTest::newRow("a bottom panel that reserves no space: 4 px above the pointer")
            << true << QRect(1000, 1064, 1, 1) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(790, 300, 420, 760);
        // Centring on the pointer would give a negative x, so the window is moved to the visible
        // area's left edge at 32. Its top is 200 + 1 + 4 = 205.
        QTest::newRow("left panel, upper part: beside the panel, below the pointer")
            << true << QRect(16, 200, 1, 1) << QRect(32, 0, 1888, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(32, 205, 420, 760);
        // Below the pointer just 175 px remain, so the window goes above it: 900 - 4 - 760 = 136.
        QTest::newRow("left panel, lower part: above the pointer")
            << true << QRect(16, 900, 1, 1) << QRect(32, 0, 1888, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(32, 136, 420, 760);
        QTest::newRow("right panel, upper part: flush with the panel")
            << true << QRect(1904, 100, 1, 1) << QRect(0, 0, 1888, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(1468, 105, 420, 760);
        // Coordinates may be negative: x is -600 - 210 = -810, and the bottom edge meets the
        // visible area's end at 992.
        QTest::newRow("second screen, left of the first, bottom panel")
            << true << QRect(-600, 1000, 1, 1) << QRect(-1280, 0, 1280, 992)
            << QRect(-1280, 0, 1280, 1024) << QRect(-810, 232, 420, 760);

        // Where even the smallest window does not fit the room: its tab bar stays
        // on the screen, over a few pixels of the panel.
        QTest::newRow("1280x720, 44 px panel on top: 680 tall, over 4 px of it")
            << true << QRect(1200, 22, 1, 1) << QRect(0, 44, 1280, 676) << s1280
            << QRect(860, 40, 420, 680);
        QTest::newRow("1280x720, 44 px panel at the bottom: top edge on the screen's top")
            << true << QRect(1200, 698, 1, 1) << QRect(0, 0, 1280, 676) << s1280
            << QRect(860, 0, 420, 680);
        // There are 475 px below the pointer and 596 above it, both short of 680. Placed above,
        // the top would be at -84, so it is moved to 0. The window still clears the pointer
        // because it lies to the left of the panel.
        QTest::newRow("right panel near the middle: moved up until it fits")
            << true << QRect(1904, 600, 1, 1) << QRect(0, 0, 1888, 1080) << QRect(0, 0, 1920, 1080)
            << QRect(1468, 0, 420, 680);
        // The top edge keeps its place below the icon, and the window runs past the bottom: 28 +
        // 680 = 708 on a screen 600 high.
        QTest::newRow("a screen shorter than the window: top edge below the icon")
            << false << QRect(1000, 0, 24, 24) << QRect(0, 24, 1024, 576) << QRect(0, 0, 1024, 600)
            << QRect(604, 28, 420, 680);
        QTest::newRow("a screen shorter than the window, panel below: top edge on top")
            << true << QRect(1000, 590, 1, 1) << QRect(0, 0, 1024, 576) << QRect(0, 0, 1024, 600)
            << QRect(604, 0, 420, 680);

        // An invalid expected rectangle stands for no placement at all: a missing anchor, visible
        // area or screen must give an empty optional, not a guessed frame.
        QTest::newRow("no icon rectangle")
            << false << QRect() << QRect(0, 24, 1920, 1056) << QRect(0, 0, 1920, 1080) << QRect();
        QTest::newRow("no visible area")
            << false << QRect(1000, 1, 22, 22) << QRect() << QRect(0, 0, 1920, 1080) << QRect();
        QTest::newRow("pointer, no visible area")
            << true << QRect(1000, 16, 1, 1) << QRect() << QRect(0, 0, 1920, 1080) << QRect();
        QTest::newRow("pointer, no screen")
            << true << QRect(1000, 16, 1, 1) << QRect(0, 32, 1920, 1048) << QRect() << QRect();
    }

    void placement()
    {
        QFETCH(bool, atPointer);
        QFETCH(QRect, anchor);
        QFETCH(QRect, visible);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        const WindowSizes sizes = MainWindow::panelSizes();
        const std::optional<QRect> place =
            atPointer ? placeAtPointer(anchor.topLeft(), visible, screen, sizes)
                      : placeUnderStatusItem(anchor, visible, screen, sizes);
        QCOMPARE(place.has_value(), expected.isValid());
        if (!place) return;
        QCOMPARE(*place, expected);
        // Wherever it fits, it is wholly in the visible area and clear of the anchor.
        if (place->height() > MainWindow::minimumHeight && visible.width() >= place->width()) {
            QVERIFY(visible.contains(*place));
            // Growing the anchor by 3 px above and below checks that the gap is kept, not merely
            // that the two do not overlap.
            QVERIFY(!place->intersects(anchor.adjusted(0, -3, 0, 3)));
        }
    }

    // A window the compositor places (Wayland): only its size is its own.
    void sizeForOutput_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("output");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1920x1080: full size")
            << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QSize(420, 760);
        // With no panel reported, 48 px are held back: 768 - 48 = 720. The same rule gives 752 for
        // a height of 800, while 720 would give 672 and is raised to the smallest height, 680.
        QTest::newRow("1366x768, no panel reported: room for one left")
            << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768) << QSize(420, 720);
        QTest::newRow("1280x800, no panel reported")
            << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800) << QSize(420, 752);
        QTest::newRow("1280x720: its smallest height")
            << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720) << QSize(420, 680);
        // The visible area is already smaller than the output, so nothing more is held back and
        // the full 744 is used.
        QTest::newRow("1366x768, a 24 px panel reported")
            << QRect(0, 24, 1366, 744) << QRect(0, 0, 1366, 768) << QSize(420, 744);
        QTest::newRow("a narrow output")
            << QRect(0, 0, 400, 1000) << QRect(0, 0, 400, 1000) << QSize(400, 760);
    }

    void sizeForOutput()
    {
        QFETCH(QRect, visible);
        QFETCH(QRect, output);
        QFETCH(QSize, expected);
        // The leading :: is needed because this test method has the same name and would hide the
        // free function.
        QCOMPARE(::sizeForOutput(visible, output, MainWindow::panelSizes()), expected);
    }

    void savedFrameIsRestoredOnlyOnAScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("restored");
        QTest::newRow("on the first screen") << QRect(100, 100, 420, 760) << true;
        // The frame runs past the second screen's right and bottom edges, yet an overlap is enough
        // for it to be restored.
        QTest::newRow("partly on the second screen") << QRect(3000, 900, 420, 760) << true;
        QTest::newRow("off every screen") << QRect(6000, 100, 420, 760) << false;
        // The second screen ends at y 1024 and the first at x 1920, so this frame is inside the
        // rectangle around both screens but touches neither. Testing against that outer rectangle
        // would wrongly accept it.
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

// The tests use just static members of MainWindow and free functions on rectangles, so they run
// without a display.
QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
