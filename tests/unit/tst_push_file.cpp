/*
 * Runs readPushFile on real files, links, a named pipe, a folder and a device, and checks the
 * status and bytes it hands back. initTestCase builds the shared entries once; each test then
 * reads a path with a limit of 1024 bytes. The first test polls a flag while the read runs, so
 * that a blocked read can still be reported, while the size test simply waits for the task to end.
 */
#include "state/push_file.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets a Status sit in a QVariant, which is how the data tables carry it to QFETCH.
Q_DECLARE_METATYPE(PushFile::Status)

// Reading a picked, pasted or dropped path before it is pushed.
class TestPushFile : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString path(const char* name) const { return _dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QFile picture(path("picture.gif"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("GIF89a-bytes");
        picture.close();
        QVERIFY(QFile::link(path("picture.gif"), path("link-to-picture.gif")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(path("pipe"), path("link-to-pipe")));
        QVERIFY(QDir(_dir.path()).mkdir(QStringLiteral("folder")));
    }

    // Only regular files are read; anything else fails at once instead of blocking
    // the read for good (a named pipe waits for a writer that never comes).
    void readsRegularFilesOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<PushFile::Status>("status");
        QTest::newRow("regular file") << path("picture.gif") << PushFile::Status::ok;
        QTest::newRow("link to a regular file")
            << path("link-to-picture.gif") << PushFile::Status::ok;
        QTest::newRow("named pipe") << path("pipe") << PushFile::Status::failed;
        QTest::newRow("link to a named pipe") << path("link-to-pipe") << PushFile::Status::failed;
        QTest::newRow("folder") << path("folder") << PushFile::Status::failed;
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << PushFile::Status::failed;
        QTest::newRow("missing") << path("missing.gif") << PushFile::Status::failed;
    }
    void readsRegularFilesOnly()
    {
        QFETCH(QString, file);
        QFETCH(PushFile::Status, status);

        bool done = false;
        PushFile result;
        // The coroutine reaches file, result and done through this closure, so the closure is kept
        // in a named variable that outlives the read.
        auto read = [&]() -> QCoro::Task<void> {
            result = co_await readPushFile(file, 1024);
            done = true;
        };
        auto task = read();
        const bool inTime = QTest::qWaitFor([&done] { return done; }, 3000);
        if (!inTime) {
            // Free a reader stuck in the pipe's open so that the test can end.
            const int writer =
                ::open(QFile::encodeName(path("pipe")).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails at once if nobody is reading the pipe, so the rescue
            // itself cannot hang; if a reader waits, the open and close give it an end of file.
            if (writer >= 0) ::close(writer);
            QTRY_VERIFY(done);
        }
        // Checked only after the rescue, so a read that finished late still counts as a failure.
        QVERIFY2(inTime, "the read blocked");
        QCOMPARE(result.status, status);
        if (status == PushFile::Status::ok) QCOMPARE(result.bytes, QByteArray("GIF89a-bytes"));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<PushFile::Status>("status");
        QTest::newRow("at the limit") << 1024 << PushFile::Status::ok;
        QTest::newRow("one byte over") << 1025 << PushFile::Status::tooBig;
    }
    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(PushFile::Status, status);
        QFile file(path("sized.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'x'));
        file.close();
        const PushFile result = QCoro::waitFor(readPushFile(file.fileName(), 1024));
        QCOMPARE(result.status, status);
        // A refused file brings no bytes: 1025 bytes written give tooBig and a size of 0.
        QCOMPARE(result.bytes.size(), status == PushFile::Status::ok ? size : 0);
    }
};

QTEST_GUILESS_MAIN(TestPushFile)
#include "tst_push_file.moc"
