#include "settings_file.h"

#include <QCoroTask>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {
// A settings file as earlier versions of QUIB left it (QSettings' own INI form):
// a stash, the text an earlier version kept aside, the window's frame and the
// picker's folder.
// (moc reads this file too, and loses its way in a raw string.)
const char* earlierFile =
    "[General]\n"
    "stash.v1=\"[{\\\"item\\\":{\\\"id\\\":42,\\\"url\\\":\\\"https://x.test/"
    "a.gif\\\",\\\"image_url\\\":\\\"https://quib.test/p/42\\\",\\\"page_url\\\":\\\"https://"
    "quib.test/i/42\\\",\\\"markdown\\\":\\\"say \\\\\\\"ok\\\\\\\" "
    "✓\\\"},\\\"copied_at\\\":\\\"2024-03-07T09:05:01.250Z\\\"}]\"\n"
    "stash.v1.unreadable=kept by an earlier version\n"
    "\n"
    "[QUIBMainWindow]\n"
    "frame=@Rect(10 20 500 900)\n"
    "\n"
    "[fileSelector]\n"
    "lastFolder=\"/home/someone/Pictures/reviews, old\"\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Watches a task from a coroutine of our own, so a test can look at it unfinished.
QCoro::Task<void> watch(QCoro::Task<void> task, bool* done, bool* failed)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *failed = true;
    }
    *done = true;
}
} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    int _case = 0;
    QString nextFile() { return _dir.filePath(QStringLiteral("quib-%1.conf").arg(++_case)); }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    // What earlier versions wrote reads back exactly, and reading writes nothing.
    void anEarlierFileReadsAsBefore()
    {
        const QString path = nextFile();
        write(path, earlierFile);
        SettingsFile settings(path, nullptr);
        QVERIFY(!settings.isLoaded());
        QSignalSpy frameChanged(&settings, &Settings::windowFrameChanged);
        QCoro::waitFor(settings.loaded());
        QVERIFY(settings.isLoaded());
        QCOMPARE(frameChanged.size(), 1);
        QCOMPARE(settings.windowFrame(), QRect(10, 20, 500, 900));
        QCOMPARE(settings.lastPickFolder(), QStringLiteral("/home/someone/Pictures/reviews, old"));
        QCOMPARE(settings.stash(),
                 QString::fromUtf8(
                     "[{\"item\":{\"id\":42,\"url\":\"https://x.test/a.gif\",\"image_url\":"
                     "\"https://quib.test/p/42\",\"page_url\":\"https://quib.test/i/42\","
                     "\"markdown\":\"say \\\"ok\\\" ✓\"},\"copied_at\":"
                     "\"2024-03-07T09:05:01.250Z\"}]"));
        QCoro::waitFor(settings.written());
        QCOMPARE(contents(path), QByteArray(earlierFile));
    }

    // Each value: a change is announced once, an equal value not at all, and the
    // change lands in the file under the key earlier versions used, so the next
    // run reads it. Values set before the file is read win over the stored ones.
    void aChangeIsAnnouncedOnceAndReachesTheFile_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("line"); // as it stands in the file
        QTest::newRow("window frame")
            << "frame" << QByteArray("[QUIBMainWindow]\nframe=@Rect(1 2 420 760)");
        QTest::newRow("last folder")
            << "folder" << QByteArray("[fileSelector]\nlastFolder=/tmp/a b");
        QTest::newRow("stash") << "stash" << QByteArray("stash.v1=[{\\\"item\\\":1}]");
    }
    void aChangeIsAnnouncedOnceAndReachesTheFile()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, line);
        const QString path = nextFile();
        write(path, earlierFile);
        {
            SettingsFile settings(path, nullptr);
            QCoro::waitFor(settings.loaded());
            const QRect frame(1, 2, 420, 760);
            const QString folder = QStringLiteral("/tmp/a b");
            const QString stash = QStringLiteral("[{\"item\":1}]");
            QSignalSpy frameChanged(&settings, &Settings::windowFrameChanged);
            QSignalSpy folderChanged(&settings, &Settings::lastPickFolderChanged);
            QSignalSpy stashChanged(&settings, &Settings::stashChanged);
            for (int twice = 0; twice < 2; ++twice) {
                if (field == u"frame") settings.setWindowFrame(frame);
                if (field == u"folder") settings.setLastPickFolder(folder);
                if (field == u"stash") QCoro::waitFor(settings.setStash(stash));
            }
            QCOMPARE(frameChanged.size(), field == u"frame" ? 1 : 0);
            QCOMPARE(folderChanged.size(), field == u"folder" ? 1 : 0);
            QCOMPARE(stashChanged.size(), field == u"stash" ? 1 : 0);
            QCoro::waitFor(settings.written());
            QVERIFY2(contents(path).contains(line), contents(path).constData());
            // What was not changed stays as it was.
            QVERIFY(contents(path).contains("stash.v1.unreadable=kept by an earlier version"));
        }
        SettingsFile next(path, nullptr);
        QCoro::waitFor(next.loaded());
        QCOMPARE(next.windowFrame(),
                 field == u"frame" ? QRect(1, 2, 420, 760) : QRect(10, 20, 500, 900));
        QCOMPARE(next.lastPickFolder(),
                 field == u"folder" ? QStringLiteral("/tmp/a b")
                                    : QStringLiteral("/home/someone/Pictures/reviews, old"));
        QCOMPARE(next.stash().value_or(QString()).left(10), field == u"stash"
                                                                ? QStringLiteral("[{\"item\":1")
                                                                : QStringLiteral("[{\"item\":{"));

        // Set before the file is read: the value set stands.
        SettingsFile early(path, nullptr);
        early.setLastPickFolder(QStringLiteral("/srv/early"));
        QCoro::waitFor(early.loaded());
        QCOMPARE(early.lastPickFolder(), QStringLiteral("/srv/early"));
    }

    // A value of the wrong type, or a file that is no settings file at all, reads as
    // the defaults (and says so for the values it ignored), never as a failure.
    void wrongValuesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("stash");   // "<none>": none
        QTest::addColumn<QString>("warning"); // the key said to be ignored
        QTest::newRow("frame as text")
            << QByteArray("[QUIBMainWindow]\nframe=somewhere\n") << "<none>"
            << "QUIBMainWindow/frame";
        QTest::newRow("frame as a list")
            << QByteArray("[QUIBMainWindow]\nframe=1, 2, 3, 4\n") << "<none>"
            << "QUIBMainWindow/frame";
        QTest::newRow("frame cut short")
            << QByteArray("[QUIBMainWindow]\nframe=@Rect(1 2\n") << "<none>"
            << "QUIBMainWindow/frame";
        QTest::newRow("folder as a frame")
            << QByteArray("[fileSelector]\nlastFolder=@Rect(1 2 3 4)\n") << "<none>"
            << "fileSelector/lastFolder";
        QTest::newRow("folder as a list")
            << QByteArray("[fileSelector]\nlastFolder=/a, /b\n") << "<none>"
            << "fileSelector/lastFolder";
        // The stash's text is handed on whatever it is: the stash keeps aside what
        // it cannot read rather than lose it.
        QTest::newRow("stash as a list") << QByteArray("[General]\nstash.v1=[1, 2]\n") << "[1, 2]"
                                         << "";
        QTest::newRow("stash as a frame")
            << QByteArray("[General]\nstash.v1=@Rect(1 2 3 4)\n") << ""
            << "";
        QTest::newRow("not a settings file")
            << QByteArray("\x00\xff\xfe[[[\n=\n\x01garbage\xc3\x28", 19) << "<none>"
            << "";
        QTest::newRow("empty") << QByteArray() << "<none>"
                               << "";
    }
    void wrongValuesReadAsDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, stash);
        QFETCH(QString, warning);
        const QString path = nextFile();
        write(path, file);
        if (!warning.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QRegularExpression::escape(warning) + ".* is not of its type"));
        SettingsFile settings(path, nullptr);
        QCoro::waitFor(settings.loaded());
        QVERIFY(!settings.windowFrame().isValid());
        QCOMPARE(settings.lastPickFolder(), QString());
        QCOMPARE(settings.stash().value_or(QStringLiteral("<none>")), stash);
    }

    // A file QUIB may not read: the defaults stand, the load says it failed, and a
    // write does not replace what QUIB could not read.
    void anUnreadableFileIsLeftAlone()
    {
        if (::geteuid() == 0) QSKIP("root reads every file");
        const QString path = nextFile();
        write(path, earlierFile);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        SettingsFile settings(path, nullptr);
        bool done = false;
        bool failed = false;
        watch(settings.loaded(), &done, &failed);
        QTRY_VERIFY(done);
        QVERIFY(failed);
        QVERIFY(!settings.windowFrame().isValid());
        done = failed = false;
        watch(settings.setStash(QStringLiteral("[]")), &done, &failed);
        QTRY_VERIFY(done);
        QVERIFY(failed);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(contents(path), QByteArray(earlierFile));
    }

    // Another program holding the settings file's lock stalls the worker: the
    // window's thread still sets and reads every value at once and learns of each
    // change; the writes land once the lock is let go, in the order asked.
    void nothingWaitsForAStalledWorker()
    {
        const QString path = nextFile();
        write(path, earlierFile);
        SettingsFile settings(path, nullptr);
        QCoro::waitFor(settings.loaded());
        QLockFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));

        QSignalSpy frameChanged(&settings, &Settings::windowFrameChanged);
        QSignalSpy stashChanged(&settings, &Settings::stashChanged);
        settings.setWindowFrame(QRect(5, 6, 420, 760));
        settings.setLastPickFolder(QStringLiteral("/tmp/first"));
        bool stored = false;
        bool failed = false;
        watch(settings.setStash(QStringLiteral("[]")), &stored, &failed);
        settings.setLastPickFolder(QStringLiteral("/tmp/second"));
        QCOMPARE(frameChanged.size(), 1);
        QCOMPARE(stashChanged.size(), 1);
        QCOMPARE(settings.windowFrame(), QRect(5, 6, 420, 760));
        QCOMPARE(settings.lastPickFolder(), QStringLiteral("/tmp/second"));
        QCOMPARE(settings.stash(), QStringLiteral("[]"));
        QTest::qWait(100);
        QVERIFY(!stored);
        QCOMPARE(contents(path), QByteArray(earlierFile)); // nothing written yet

        lock.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(stored, 20000);
        QVERIFY(!failed);
        QCoro::waitFor(settings.written());
        const QByteArray after = contents(path);
        QVERIFY(after.contains("frame=@Rect(5 6 420 760)"));
        QVERIFY(after.contains("lastFolder=/tmp/second"));
        QVERIFY(after.contains("stash.v1=[]"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
