#include "util/startup_trace.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

class TestStartupTrace : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _file;

    QStringList lines()
    {
        QFile file(_file);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // The trace reads its setting once per process, on first use.
        QVERIFY(_dir.isValid());
        _file = _dir.filePath(QStringLiteral("trace.txt"));
        qputenv("QUIB_TRACE", _file.toLocal8Bit());
        QVERIFY(StartupTrace::enabled());
    }

    // The render thread can queue several swaps before the window's thread gets to
    // the first; each must find the watcher's state intact, and one line is written.
    void severalQueuedFramesRecordTheFirstOnce()
    {
        QQuickWindow window;
        StartupTrace::watchWindow(&window);
        for (int frame = 0; frame < 4; ++frame)
            emit window.frameSwapped();
        QVERIFY(lines().isEmpty()); // queued: nothing before the loop runs
        QTest::qWait(20);
        emit window.frameSwapped(); // a later frame changes nothing
        QTest::qWait(20);

        const QStringList written = lines();
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().startsWith(QStringLiteral("first-frame ")),
                 qPrintable(written.first()));
    }
};

QTEST_MAIN(TestStartupTrace)
#include "tst_startup_trace.moc"
