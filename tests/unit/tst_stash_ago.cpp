/*
 * Checks the short age text of stashAgo in both its forms, from two date-times and from a count of
 * microseconds. The first table walks up through the units, mostly with a case on either side of a
 * change; the second stops one microsecond before a change.
 */
#include "screens/stash_ago.h"

#include <QTest>

class TestStashAgo : public QObject {
    Q_OBJECT

private slots:
    void ago_data()
    {
        QTest::addColumn<qint64>("elapsedSeconds");
        QTest::addColumn<QString>("text");

        constexpr qint64 m = 60;
        constexpr qint64 h = 60 * m;
        constexpr qint64 d = 24 * h;
        // The column is qint64 and QtTest insists on the exact type, so a plain int literal has to
        // be cast; products of m, h and d are qint64 already.
        QTest::newRow("0 s") << qint64(0) << "now";
        QTest::newRow("59 s") << qint64(59) << "now";
        QTest::newRow("60 s") << 1 * m << "1m";
        QTest::newRow("5 min") << 5 * m << "5m";
        QTest::newRow("59 min 59 s") << 59 * m + 59 << "59m";
        QTest::newRow("60 min") << 1 * h << "1h";
        QTest::newRow("23 h 59 min") << 23 * h + 59 * m << "23h";
        QTest::newRow("24 h") << 24 * h << "yesterday";
        QTest::newRow("47 h") << 47 * h << "yesterday";
        QTest::newRow("48 h") << 48 * h << "2d";
        QTest::newRow("6 d 23 h") << 6 * d + 23 * h << "6d";
        QTest::newRow("7 d") << 7 * d << "1w";
        QTest::newRow("29 d") << 29 * d << "4w";
        // Months of 30 days take over from weeks here: 59 / 30 gives 1 and 400 / 30 gives 13, with
        // no unit for years.
        QTest::newRow("30 d") << 30 * d << "1mo";
        QTest::newRow("59 d") << 59 * d << "1mo";
        QTest::newRow("60 d") << 60 * d << "2mo";
        QTest::newRow("400 d") << 400 * d << "13mo";
        QTest::newRow("1 s in the future") << qint64(-1) << "now";
        QTest::newRow("2 days in the future") << -2 * d << "now";
    }

    // Measured between two real date-times, so zone handling and the sign of the
    // difference are part of what is checked.
    void ago()
    {
        QFETCH(qint64, elapsedSeconds);
        QFETCH(QString, text);
        // Read once, so the clock moving on cannot push a case over its boundary.
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(stashAgo(now.addSecs(-elapsedSeconds), now), text);
        QCOMPARE(stashAgo(now.toUTC().addSecs(-elapsedSeconds), now), text);
    }

    // Truncation, not rounding, just below each unit boundary.
    void justBelowABoundary_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        // At 59.999999 s, rounding to whole seconds would give 60 and so "1m".
        QTest::newRow("1 µs short of a minute") << qint64(59'999'999) << "now";
        QTest::newRow("1 µs short of an hour") << qint64(3'599'999'999) << "59m";
        QTest::newRow("1 µs short of 2 days") << qint64(172'799'999'999) << "yesterday";
    }
    void justBelowABoundary()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(stashAgo(micros), text);
    }
};

QTEST_GUILESS_MAIN(TestStashAgo)
#include "tst_stash_ago.moc"
