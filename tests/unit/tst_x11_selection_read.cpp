// The clipboard's pictures read on an X connection of our own: a real X server, and
// an owner in another process (tests/e2e/clipboard_owner.py) that makes its bytes as
// it sends them, so a gigabyte or an endless transfer costs the test nothing.
#include "x11_selection_read.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
// The allowance for how far an owner may run past a limit before the read stops it. With a 2 MiB
// limit the bound is 2097152 + 2 * 65536 = 2228224 bytes.
constexpr qsizetype piece = 64 * 1024;
// Checked after a successful read, so that bytes of the right count but the wrong beginning still
// fail the test.
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// One owner process, alive as long as the object. The test and the script talk through files only:
// "<folder>/sent" holds the count of bytes handed out, and "<folder>/sent.ready" appears when the
// owner can be asked.
class Owner {
public:
    // The script takes the form and the size, then the path of the count file, then the options,
    // so the path is slipped in after the second argument: {"image/png", "100", "--hint", "9"}
    // becomes image/png 100 <folder>/sent --hint 9.
    Owner(const QString& folder, const QStringList& arguments) : _sent(folder + "/sent")
    {
        _process.setProcessChannelMode(QProcess::ForwardedChannels);
        _process.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(QUIB_TESTS_DIR "/e2e/clipboard_owner.py")} +
                           arguments.mid(0, 2) + QStringList{_sent} + arguments.mid(2));
    }
    ~Owner()
    {
        // An owner may be stalled or endless by design, so it is killed, not asked to end. Waiting
        // lets its X connection close, and its hold on the clipboard with it, before the next row
        // starts an owner.
        _process.kill();
        _process.waitForFinished(2000);
    }
    bool ready()
    {
        // Polls for up to 200 * 25 ms = 5 s. A test must see true here before it reads the
        // clipboard.
        for (int i = 0; i < 200; ++i) {
            if (QFile::exists(_sent + ".ready")) return true;
            if (_process.state() == QProcess::NotRunning) return false;
            QThread::msleep(25);
        }
        return false;
    }
    qsizetype sent() const
    {
        // Opened afresh at each call, since the other process writes it. An unreadable file gives
        // -1.
        QFile file(_sent);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
    }

private:
    QString _sent;
    QProcess _process;
};
} // namespace

class TestX11SelectionRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Skipping or failing here keeps every test of the class from running.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("no X display (run under xvfb-run)");
        // A start failure or a crash gives a negative result, so a missing interpreter fails here
        // as well as a missing module.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import Xlib")}) != 0)
            QFAIL("python3-xlib is missing (tools/install-deps --test)");
    }

    void reads_data()
    {
        QTest::addColumn<QStringList>("owner");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qsizetype>("size");       // of the bytes read, when ok
        QTest::addColumn<qsizetype>("mostSent");   // the owner handed out at most this
        using O = SelectionRead::Outcome;
        const qsizetype mb = 1024 * 1024;
        QTest::newRow("small, in one piece")
            << QStringList{"image/png", "100000"} << QByteArray("image/png") << 10 * mb
            << int(O::ok) << qsizetype(100000) << qsizetype(100000);
        QTest::newRow("incremental, under the limit")
            << QStringList{"image/png", "3000000"} << QByteArray("image/png") << 10 * mb
            << int(O::ok) << qsizetype(3000000) << qsizetype(3000000);
        // The limit is inclusive: a picture of 1048576 bytes passes a limit of 1048576.
        QTest::newRow("exactly the limit")
            << QStringList{"image/png", QString::number(mb)} << QByteArray("image/png") << mb
            << int(O::ok) << mb << mb;
        QTest::newRow("a gigabyte announced: refused before any of it")
            << QStringList{"image/png", QString::number(1024 * mb)} << QByteArray("image/png")
            << 10 * mb << int(O::tooBig) << qsizetype(0) << qsizetype(0);
        QTest::newRow("endless, nothing announced: cut at the limit")
            << QStringList{"image/png", "endless"} << QByteArray("image/png") << 2 * mb
            << int(O::tooBig) << qsizetype(0) << 2 * mb + 2 * piece;
        // The announced 1000 bytes are far below the limit, so the bytes that really arrive have
        // to be counted too.
        QTest::newRow("announces little, sends much")
            << QStringList{"image/png", QString::number(50 * mb), "--hint", "1000"}
            << QByteArray("image/png") << 2 * mb << int(O::tooBig) << qsizetype(0)
            << 2 * mb + 2 * piece;
        QTest::newRow("a form the owner does not offer")
            << QStringList{"image/png", "100000"} << QByteArray("image/gif") << 10 * mb
            << int(O::refused) << qsizetype(0) << qsizetype(0);
        // Three pieces, 196608 bytes, are well under the limit, so it is the silence afterwards
        // that must end the read.
        QTest::newRow("an owner that stops sending")
            << QStringList{"image/png", QString::number(5 * mb), "--stall-after",
                           QString::number(piece * 3)}
            << QByteArray("image/png") << 10 * mb << int(O::failed) << qsizetype(0)
            << 3 * piece;
        QTest::newRow("an owner that never answers")
            << QStringList{"text/uri-list", "100", "--silent"} << QByteArray("text/uri-list")
            << 10 * mb << int(O::failed) << qsizetype(0) << qsizetype(0);
        // A byte every 0.2 s never goes quiet for 0.7 s: the whole read's deadline ends it.
        QTest::newRow("an owner that trickles")
            << QStringList{"text/uri-list", "100000", "--trickle", "0.2"}
            << QByteArray("text/uri-list") << 10 * mb << int(O::failed) << qsizetype(0)
            << qsizetype(30);
    }

    void reads()
    {
        QFETCH(QStringList, owner);
        QFETCH(QByteArray, asked);
        QFETCH(qsizetype, limit);
        QFETCH(int, outcome);
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, mostSent);
        QTemporaryDir folder;
        // Declared after the folder, so it is destroyed first and the process is gone before its
        // files are removed.
        Owner clipboard(folder.path(), owner);
        QVERIFY(clipboard.ready());

        // 700 ms bounds a silence and 5 s the whole read. In the trickling row 5 s / 0.2 s gives
        // about 25 bytes, under the 30 allowed.
        const SelectionRead read = readX11Clipboard(
            QByteArray(), asked, limit, std::chrono::milliseconds(700), std::chrono::seconds(5));
        QCOMPARE(int(read.outcome), outcome);
        QVERIFY2(clipboard.sent() <= mostSent, QByteArray::number(clipboard.sent()));
        if (read.outcome == SelectionRead::Outcome::ok) {
            QCOMPARE(read.bytes.size(), size);
            QVERIFY(read.bytes.startsWith(pngSignature));
        } else {
            // A part already received must not come back as if it were a picture.
            QVERIFY(read.bytes.isEmpty());
        }
    }

    // The forms on offer are read the same way, by name, even from an owner that
    // never hands any of them over.
    void readsTheFormsOnOffer()
    {
        QTemporaryDir folder;
        Owner clipboard(folder.path(),
                        {"text/uri-list", "100", "--offer", "UTF8_STRING", "--silent"});
        QVERIFY(clipboard.ready());
        // The comparison below fixes the order as well as the names, with TARGETS itself first.
        const QList<QByteArray> names =
            readX11ClipboardTargets(QByteArray(), std::chrono::milliseconds(700));
        QCOMPARE(names, (QList<QByteArray>{"TARGETS", "text/uri-list", "UTF8_STRING"}));
    }

    void noDisplayIsAFailureNotACrash()
    {
        // The timeouts are left at their defaults. The error text must be filled in as well as the
        // outcome.
        const SelectionRead read =
            readX11Clipboard(QByteArray(":987"), QByteArray("image/png"), 1024);
        QCOMPARE(read.outcome, SelectionRead::Outcome::failed);
        QVERIFY(!read.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestX11SelectionRead)
#include "tst_x11_selection_read.moc"
