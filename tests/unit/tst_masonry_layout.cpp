/*
 * Checks a staggered grid that puts each new cell in the column where it can start highest, with
 * spacing between stacked cells. The table-driven tests pair a data function of the same name with
 * a body that fetches one row at a time. Placement is compared with hand-worked positions, a
 * changed height with a fresh layout of the same final heights, and viewport queries with both
 * fixed answers and a linear scan. Every test builds its own layouts, so the tests share no state
 * and can run in any order.
 */
#include "widgets/masonry_layout.h"

#include <QTest>

// Placement of a staggered grid from heights alone.
class TestMasonryLayout : public QObject {
    Q_OBJECT

private slots:
    void placesIntoShortestColumn_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<QList<int>>("expectedColumns");
        QTest::addColumn<QList<double>>("expectedTops");
        QTest::addColumn<double>("expectedContent");

        // Spacing 12 throughout.
        QTest::newRow("equal squares alternate, ties go left")
            << 2 << QList<double>{100, 100, 100, 100} << QList<int>{0, 1, 0, 1}
            << QList<double>{0, 0, 112, 112} << 212.0;
        // The right column's first three cells end at 264, so a fourth starts there at 276, still
        // above the left column's 312. Content ends at 276 + 80 = 356, with no spacing after the
        // last cell.
        QTest::newRow("a tall first cell lets the right column take three")
            << 2 << QList<double>{300, 80, 80, 80, 80} << QList<int>{0, 1, 1, 1, 1}
            << QList<double>{0, 0, 92, 184, 276} << 356.0;
        // After 100 and 50 the next tops are 112 and 62, so the third cell goes right; that
        // column's next top becomes 124, which sends the fourth left to 112.
        QTest::newRow("the column that ends highest wins, not the next in turn")
            << 2 << QList<double>{100, 50, 50, 200} << QList<int>{0, 1, 1, 0}
            << QList<double>{0, 0, 62, 112} << 312.0;
        // The fourth cell goes under the 30 at 42 and ends at 52. The fifth then compares 62, 112
        // and 64 and takes column 0.
        QTest::newRow("three columns")
            << 3 << QList<double>{50, 100, 30, 10, 10} << QList<int>{0, 1, 2, 2, 0}
            << QList<double>{0, 0, 0, 42, 62} << 100.0;
        QTest::newRow("one column stacks") << 1 << QList<double>{10, 20, 30} << QList<int>{0, 0, 0}
                                           << QList<double>{0, 22, 54} << 84.0;
        // An empty grid has height 0, not a negative spacing.
        QTest::newRow("nothing") << 2 << QList<double>{} << QList<int>{} << QList<double>{} << 0.0;
    }
    void placesIntoShortestColumn()
    {
        QFETCH(int, columns);
        QFETCH(QList<double>, heights);
        QFETCH(QList<int>, expectedColumns);
        QFETCH(QList<double>, expectedTops);
        QFETCH(double, expectedContent);

        // Appending all at once and one by one must agree.
        MasonryLayout whole;
        whole.setColumns(columns);
        whole.setSpacing(12);
        whole.append(heights);
        MasonryLayout stepwise;
        stepwise.setColumns(columns);
        stepwise.setSpacing(12);
        for (double h : heights)
            stepwise.append(h);

        for (const MasonryLayout* layout : {&whole, &stepwise}) {
            QCOMPARE(layout->count(), heights.size());
            for (int i = 0; i < heights.size(); ++i) {
                QCOMPARE(layout->cell(i).column, expectedColumns.at(i));
                QCOMPARE(layout->cell(i).y, expectedTops.at(i));
            }
            QCOMPARE(layout->contentHeight(), expectedContent);
        }
    }

    // A picture that loads late changes its own cell and those after it, never the
    // ones before; the result equals laying out the final heights from scratch.
    void changedHeightMovesOnlyLaterCells()
    {
        MasonryLayout layout;
        layout.setSpacing(12);
        // The height comes first here and the count second, the reverse of the QList constructor
        // below.
        layout.append(100, 10);
        QList<MasonryLayout::Cell> before;
        for (int i = 0; i < 4; ++i)
            before.append(layout.cell(i));

        // Cell 4 now ends at 484 instead of 324, so cell 6 moves to the right column at 336: later
        // cells can change column as well as top.
        layout.setHeight(4, 260);

        for (int i = 0; i < 4; ++i) {
            QCOMPARE(layout.cell(i).y, before.at(i).y);
            QCOMPARE(layout.cell(i).column, before.at(i).column);
        }
        MasonryLayout fresh;
        fresh.setSpacing(12);
        QList<double> heights(10, 100);
        heights[4] = 260;
        fresh.append(heights);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(layout.cell(i).y, fresh.cell(i).y);
            QCOMPARE(layout.cell(i).column, fresh.cell(i).column);
        }
    }

    void cellsInViewport_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<QList<int>>("expected");
        // Column 0: cell 0 [0,300), cell 5 [312,392).
        // Column 1: cells 1..4 of 80 at 0, 92, 184, 276.
        QTest::newRow("top of the grid") << 0.0 << 50.0 << QList<int>{0, 1};
        QTest::newRow("tall cell spans a view below its top") << 200.0 << 250.0 << QList<int>{0, 3};
        // Column 0 is empty from 300 to 312, so only cell 4, spanning 276 to 356, is hit.
        QTest::newRow("in the gap of one column") << 301.0 << 311.0 << QList<int>{4};
        QTest::newRow("bottom rows") << 290.0 << 400.0 << QList<int>{0, 4, 5};
        QTest::newRow("everything") << -100.0 << 1000.0 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("below the end") << 500.0 << 900.0 << QList<int>{};
    }
    void cellsInViewport()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(QList<int>, expected);
        MasonryLayout layout;
        layout.setSpacing(12);
        layout.append(QList<double>{300, 80, 80, 80, 80, 80});
        QCOMPARE(layout.cellsIn(top, bottom), expected);
    }

    // The viewport query agrees with a brute-force scan over a long uneven grid.
    void cellsInMatchesScan()
    {
        // No column count is set, so this runs on the default of two.
        MasonryLayout layout;
        layout.setSpacing(12);
        QList<double> heights;
        for (int i = 0; i < 3000; ++i)
            heights.append(120 + (i * 37) % 200);
        layout.append(heights);
        for (double top = -50; top < layout.contentHeight(); top += 997) {
            const double bottom = top + 700;
            QList<int> scan;
            for (int i = 0; i < layout.count(); ++i) {
                const auto& c = layout.cell(i);
                // Both comparisons are strict, so a cell that merely touches an edge of the view
                // is left out. Scanning by index also fixes the expected order as ascending.
                if (c.y < bottom && c.y + c.height > top) scan.append(i);
            }
            QCOMPARE(layout.cellsIn(top, bottom), scan);
        }
    }
};

QTEST_APPLESS_MAIN(TestMasonryLayout)
#include "tst_masonry_layout.moc"
