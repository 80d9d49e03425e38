/*
 * Checks how launches of one program share a single running instance: the first to claim a folder
 * listens on a socket in it, and later ones pass it their link, or a request to reopen, and end.
 * The program plays several sides. main() looks at the first argument and either becomes a helper
 * role or runs the Qt test cases. The cases start the program again through Helper and follow it
 * by the lines it prints, or hold a channel in this process and forward to it from a second
 * thread. This process must keep serving its event loop while it waits, as its own channel answers
 * from there. Cases that claim a channel do so in a folder of their own, so that no lock or socket
 * is shared between them.
 */
#include "instance_channel.h"
#include "instance_channel_folder.h"
#include "launch_options.h"
#include "local_deep_link_source.h"
#include "root/deep_links.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// This program is also its own helper: started with "--as-…" it plays another
// launch of QUIB, another user's process or a flood of clients, so that the
// cases that need separate processes (one stopped, one killed, one of another
// user) are played by real ones.
namespace helper {

// Serves as user and as group id, for helpers started through setpriv and for the chown() in
// privateFolder().
constexpr uid_t nobody = 65534;

// Output to a pipe is buffered in blocks, so without the flush a helper sitting in its event loop
// would hold its lines back and Helper::waitFor() would run out of time. The newline is part of
// what waitFor() looks for.
void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// --as-launch FOLDER LINK GIVE_UP_MS: one launch of QUIB, as main() does it.
int launch(const QStringList& args)
{
    InstanceChannel channel(args.at(0));
    const InstanceChannel::Timing timing{args.at(2).toInt(), 50};
    // Every outcome but Owner ends the process, with a word and an exit code of its own, so a case
    // can tell them apart by either. Code 2 is left to run(), for a role it does not know.
    switch (channel.claim(args.at(1), timing)) {
    case InstanceChannel::Claim::Forwarded:
        say("forwarded");
        return 0;
    case InstanceChannel::Claim::OwnerUnreachable:
        say("unreachable");
        return 3;
    case InstanceChannel::Claim::Failed:
        say("failed");
        return 4;
    case InstanceChannel::Claim::Refused:
        say("refused");
        return 5;
    case InstanceChannel::Claim::Owner:
        break;
    }
    // Connected before startDelivery(), which releases what arrived since the claim; a link
    // released earlier would reach nobody and never be printed.
    QObject::connect(&channel, &InstanceChannel::linkReceived, &channel,
                     [](const QUrl& link) { say("link " + link.toEncoded()); });
    QObject::connect(&channel, &InstanceChannel::reopenRequested, &channel,
                     []() { say("reopen"); });
    channel.startDelivery();
    // Printed once the claim is held and delivery has begun, so a case that waited for this line
    // can forward, stop or kill the owner without racing its start.
    say("owner");
    return QCoreApplication::exec();
}

// --as-client SOCKET MESSAGE: connects, sends one line and prints the reply.
int client(const QStringList& args)
{
    QLocalSocket socket;
    socket.connectToServer(args.at(0));
    if (!socket.waitForConnected(2000)) {
        // Ends with 0 like a client that got its answer: the printed text tells the outcome, not
        // the exit code.
        say("no connection");
        return 0;
    }
    socket.write(args.at(1).toUtf8() + '\n');
    socket.waitForBytesWritten(2000);
    // Ends on a full line or when the other side hangs up. A hang-up without an answer leaves
    // nothing to read and prints "reply " with nothing after it, which onlyThisUserIsHeard()
    // expects for the other user.
    while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine())
        socket.waitForReadyRead(2000);
    say("reply " + socket.readAll().trimmed());
    return 0;
}

// --as-server SOCKET: listens, answers "ok" to every line and prints what it got.
int server(const QStringList& args)
{
    QLocalServer server;
    // Lets any user connect, so that in onlyThisUsersInstanceIsTold() it is not the socket's
    // permissions that keep the link from being handed over.
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(args.at(0))) {
        say("cannot listen");
        return 1;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server]() {
        // Takes all waiting connections, since several may have queued up by the time the signal
        // is handled.
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket]() {
                // One readyRead can bring several lines or only part of one; a part stays in the
                // socket's buffer until its newline comes.
                while (socket->canReadLine()) {
                    // Printed before the "ok" goes out, so a sender that has its answer can count
                    // on the line being on its way to the case.
                    say("got " + socket->readLine().trimmed());
                    socket->write("ok\n");
                }
            });
        }
    });
    say("listening");
    return QCoreApplication::exec();
}

// --as-flood SOCKET COUNT: on a line on stdin, opens COUNT connections and holds
// them until stdin closes.
int flood(const QStringList& args)
{
    char go[8];
    // Blocks until the case has lowered its own descriptor limit and writes "go". Ends with 1 if
    // stdin closes first.
    if (!std::fgets(go, sizeof go, stdin)) return 1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(args.at(0));
    // Copies at most one byte less than the field holds; the address was zeroed, so the path stays
    // terminated.
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(size_t(path.size()), sizeof address.sun_path - 1));
    for (int i = 0; i < args.at(1).toInt(); ++i) {
        // Out of descriptors: the flood goes on with the connections it has instead of failing.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) break;
        // Connected descriptors are kept open on purpose and stored nowhere; they close when the
        // process ends. The connect blocks while the listener's queue is full, so the flooded side
        // has to go on accepting for the loop to finish.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::close(fd);
    }
    say("flooded");
    // Reads on without using the input; the loop ends when the case closes the write channel, and
    // the connections go with the process.
    while (std::fgets(go, sizeof go, stdin)) {
    }
    return 0;
}

// The caller has checked that argv[1] exists. mid(2) drops the program and the role, so each role
// counts its own arguments from 0.
int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const QByteArray role = argv[1];
    if (role == "--as-launch") return launch(args);
    if (role == "--as-client") return client(args);
    if (role == "--as-server") return server(args);
    if (role == "--as-flood") return flood(args);
    return 2;
}

} // namespace helper

namespace {

// A helper process; `asNobody` runs it under another user (root only).
class Helper {
public:
    // A failed start is not reported here; it shows later, when waitFor() finds no process running
    // and returns false.
    Helper(const QStringList& args, bool asNobody = false)
    {
        const QString self = QCoreApplication::applicationFilePath();
        if (asNobody) {
            const QString id = QString::number(helper::nobody);
            // setpriv replaces itself with the given program, so pid() is the helper's own process
            // and signals reach it directly.
            _process.start(QStringLiteral("setpriv"),
                           QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", self} +
                               args);
        } else {
            _process.start(self, args);
        }
        _process.waitForStarted(5000);
    }
    ~Helper()
    {
        // Reached while the helper still runs, as when a check failed and left the case early, or
        // for an owner that never ends by itself.
        if (_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(_process.processId()), SIGCONT);
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    // Waits, serving this thread's event loop, until the output has `line`.
    bool waitFor(const QByteArray& line, int ms = 15000)
    {
        QDeadlineTimer deadline(ms);
        // Searches everything printed so far, so a line that came before the call counts too. Only
        // the end of the line is anchored: a longer line ending in the same text would match as
        // well.
        while (!output().contains(line + '\n')) {
            // The output is looked at before the state, so the last words of a helper that has
            // just ended, such as "forwarded", are still found.
            if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) return false;
            QTest::qWait(10);
        }
        return true;
    }
    bool waitForExit(int ms = 20000)
    {
        // Polls with qWait() because a channel in this process may have to answer the helper
        // before it can end. True says only that it ended, by itself or by a signal.
        QDeadlineTimer deadline(ms);
        while (_process.state() != QProcess::NotRunning) {
            if (deadline.hasExpired()) return false;
            QTest::qWait(10);
        }
        return true;
    }
    QByteArray output()
    {
        // QProcess hands out each byte once, so the pieces are collected; callers can compare the
        // whole history at any time.
        _output += _process.readAllStandardOutput();
        return _output;
    }
    // Means something only after waitForExit() has returned true.
    int exitCode() const { return _process.exitCode(); }
    // Ask only while the helper runs: QProcess gives 0 afterwards, and kill() takes 0 for the
    // caller's whole process group.
    pid_t pid() const { return pid_t(_process.processId()); }
    QProcess& process() { return _process; }

private:
    QProcess _process;
    QByteArray _output;
};

// Keeps the order in which helper::launch() reads them: folder, link, then the time after which
// the launch gives up.
QStringList launchArgs(const QString& folder, const QString& link, int giveUpMs = 8000)
{
    return {"--as-launch", folder, link, QString::number(giveUpMs)};
}

// The second launch's side runs on a thread of its own, since it blocks while the
// running instance answers from this thread's event loop.
InstanceChannel::Forward forwardFromAnotherLaunch(const QString& socket, const QString& link)
{
    // Both strings are captured by value, so the thread shares nothing with the caller. The loop
    // below only polls the future; waiting on it outright would stop the event loop that has to
    // answer, and the forward would time out.
    auto done = std::async(std::launch::async, [socket, link]() {
        return InstanceChannel::forward(socket, link, 2000);
    });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return done.get();
}

constexpr auto delivered = InstanceChannel::Forward::Delivered;

} // namespace

// Qt Test runs the private slots as cases, and a slot ending in _data supplies the rows for the
// one it is named after. _dir is removed with the object and takes the folders of freshFolder()
// along.
class TestInstanceChannel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    int _fresh = 0;
    // A private folder of its own for each case, as the channel would find one.
    QString freshFolder()
    {
        // Counted up on every call, so each row of a case also starts in an empty folder: "1",
        // then "2" and so on.
        const QString path = _dir.filePath(QString::number(++_fresh));
        // The umask has a say in the mode mkdir() gives, so the chmod sets 0700 outright.
        QDir().mkdir(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        return path;
    }

private slots:
    // The command line: the autostart entry's --background before an optional
    // link; the link is the first other argument, whatever it looks like.
    void launchArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList() << false << QString();
        QTest::newRow("a link") << QStringList{"quib://h/i/1"} << false << "quib://h/i/1";
        QTest::newRow("at login") << QStringList{"--background"} << true << QString();
        QTest::newRow("at login with a link")
            << QStringList{"--background", "quib://h/i/1"} << true << "quib://h/i/1";
        QTest::newRow("after the link it is no option")
            << QStringList{"quib://h/i/1", "--background"} << false << "quib://h/i/1";
        // "--verbose" is first and is not "--background", so it is taken as the link; that ends
        // the options, and the "--background" behind it no longer counts.
        QTest::newRow("other text stays the link")
            << QStringList{"--verbose", "--background"} << false << "--verbose";
    }
    void launchArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, background);
        QFETCH(QString, link);
        // parse() is given the whole command line, with the program's path in front.
        arguments.prepend(QStringLiteral("/usr/bin/quib"));
        const LaunchOptions options = LaunchOptions::parse(arguments);
        QCOMPARE(options.background, background);
        QCOMPARE(options.link, link);
    }

    // Other users may pass through (not read) the folder of the cases, so that
    // the one case that opens its own folder to them can show the peer check.
    void initTestCase() { QVERIFY(::chmod(QFile::encodeName(_dir.path()).constData(), 0711) == 0); }

    void secondLaunchHandsOver_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("link"); // empty: no link delivered
        QTest::newRow("a link") << QStringLiteral("quib://quib.app/i/42")
                                << QStringLiteral("quib://quib.app/i/42");
        // Browsers open these; a strict parse would refuse them before the host is read.
        QTest::newRow("a bar in the query") << QStringLiteral("https://quib.app/i/42?a|b")
                                            << QStringLiteral("https://quib.app/i/42?a%7Cb");
        QTest::newRow("a blank and braces")
            << QStringLiteral("https://quib.app/i/42?q=a b#{top}")
            << QStringLiteral("https://quib.app/i/42?q=a%20b#%7Btop%7D");
        QTest::newRow("no link: reopen") << QString() << QString();
        // Text that is no absolute link still counts as delivered: the launch is told so, and the
        // instance only reopens.
        QTest::newRow("not a link: reopen only") << QStringLiteral("just words") << QString();
        QTest::newRow("relative: reopen only") << QStringLiteral("/i/42") << QString();
    }

    void secondLaunchHandsOver()
    {
        QFETCH(QString, sent);
        QFETCH(QString, link);
        InstanceChannel channel(freshFolder());
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        channel.startDelivery();
        QSignalSpy links(&channel, &InstanceChannel::linkReceived);
        QSignalSpy reopens(&channel, &InstanceChannel::reopenRequested);

        // Delivered means the message was accepted. The signal may follow a little later, hence
        // the retrying compare on the next line.
        QCOMPARE(forwardFromAnotherLaunch(channel.socketPath(), sent), delivered);
        // Counts both signals together, so that a message raising a link and a reopen at once does
        // not pass as one.
        QTRY_COMPARE(links.size() + reopens.size(), 1);
        if (link.isEmpty()) {
            QCOMPARE(reopens.size(), 1);
        } else {
            QCOMPARE(links.size(), 1);
            const QUrl received = links.first().first().toUrl();
            QCOMPARE(received, QUrl(link));
            // The id comes from the path alone: "/i/42" gives 42 for the quib and the https rows,
            // whatever query or fragment follows.
            QCOMPARE(DeepLinks::itemId(received, QStringLiteral("quib.app")),
                     std::optional<qint64>(42));
        }
    }

    void whatArrivesBeforeDeliveryIsKeptInOrder()
    {
        InstanceChannel channel(freshFolder());
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        // One list for both signals, because two spies could not show whether the reopen came
        // between the two links.
        QStringList heard;
        connect(&channel, &InstanceChannel::linkReceived, this,
                [&heard](const QUrl& link) { heard << link.toString(); });
        connect(&channel, &InstanceChannel::reopenRequested, this,
                [&heard]() { heard << QStringLiteral("reopen"); });

        // Answered at once, though the instance is not ready to act on them yet.
        QCOMPARE(forwardFromAnotherLaunch(channel.socketPath(), "quib://quib.app/i/1"), delivered);
        QCOMPARE(forwardFromAnotherLaunch(channel.socketPath(), QString()), delivered);
        QCOMPARE(forwardFromAnotherLaunch(channel.socketPath(), "quib://quib.app/i/2"), delivered);
        // Gives a signal sent too early the time to show up; without the wait the check for
        // silence would prove little.
        QTest::qWait(50);
        QVERIFY(heard.isEmpty());

        channel.startDelivery();
        QTRY_COMPARE(heard, (QStringList{"quib://quib.app/i/1", "reopen", "quib://quib.app/i/2"}));
    }

    void nothingRunning()
    {
        // The folder exists but holds no socket, so there is nobody to connect to.
        QCOMPARE(InstanceChannel::forward(freshFolder() + "/quib.socket", QString(), 200),
                 InstanceChannel::Forward::NoAnswer);
    }

    void aLeftoverSocketFileIsReplaced()
    {
        const QString folder = freshFolder();
        QFile leftover(folder + "/quib.socket");
        // No lock file lies beside it, so nobody owns the folder. A socket cannot be bound to a
        // path that exists, so claim() can only end up listening if the file gives way.
        QVERIFY(leftover.open(QIODevice::WriteOnly)); // a plain file where the socket was
        leftover.close();
        InstanceChannel channel(folder);
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        QVERIFY(channel.isListening());
        QCOMPARE(forwardFromAnotherLaunch(channel.socketPath(), QString()), delivered);
    }

    void aLiveOwnerThatDoesNotAnswerIsNeverReplaced()
    {
        const QString folder = freshFolder();
        // A separate process, since stopping this one would stop the test as well.
        Helper owner(launchArgs(folder, QString()));
        QVERIFY(owner.waitFor("owner"));

        // Stopped for longer than a launch waits: it lives, but cannot answer.
        QCOMPARE(::kill(owner.pid(), SIGSTOP), 0);
        // Gives up after 1200 ms. The system still queues connections for a stopped listener, so
        // the message gets as far as the socket and waits there.
        Helper second(launchArgs(folder, "quib://quib.app/i/7", 1200));
        QVERIFY(second.waitForExit());
        // "owner" here would mean that the launch had taken the folder from a process that is
        // still alive.
        QCOMPARE(second.output(), QByteArray("unreachable\n"));
        QCOMPARE(second.exitCode(), 3);

        // Back again, it is still the instance: it acts once on the message that
        // waited for it, and hears the next launch.
        QCOMPARE(::kill(owner.pid(), SIGCONT), 0);
        Helper third(launchArgs(folder, "quib://quib.app/i/8"));
        QVERIFY(third.waitForExit());
        QCOMPARE(third.output(), QByteArray("forwarded\n"));
        QVERIFY(owner.waitFor("link quib://quib.app/i/8"));
        // Compares the whole output: i/7 appears once, though its sender had reported
        // "unreachable", and ahead of i/8.
        QCOMPARE(owner.output(),
                 QByteArray("owner\nlink quib://quib.app/i/7\nlink quib://quib.app/i/8\n"));
    }

    void aDeadOwnersLeftoversAreTakenOver()
    {
        const QString folder = freshFolder();
        {
            Helper crashed(launchArgs(folder, QString()));
            QVERIFY(crashed.waitFor("owner"));
            // SIGKILL leaves no chance to clean up, so the lock and the socket file stay behind,
            // as the checks after this block confirm.
            QCOMPARE(::kill(crashed.pid(), SIGKILL), 0);
            QVERIFY(crashed.waitForExit());
        }
        QVERIFY(QFile::exists(folder + "/quib.lock"));
        QVERIFY(QFile::exists(folder + "/quib.socket"));

        Helper next(launchArgs(folder, "quib://quib.app/i/9"));
        QVERIFY(next.waitFor("owner"));
        // Called on this thread without forwardFromAnotherLaunch(), as the owner is another
        // process with its own event loop.
        QCOMPARE(InstanceChannel::forward(folder + "/quib.socket", "quib://quib.app/i/10"),
                 delivered);
        QVERIFY(next.waitFor("link quib://quib.app/i/10"));
    }

    void anOversizedMessageIsRefused()
    {
        InstanceChannel channel(freshFolder());
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        channel.startDelivery();
        QSignalSpy links(&channel, &InstanceChannel::linkReceived);
        QSignalSpy reopens(&channel, &InstanceChannel::reopenRequested);
        QLocalSocket socket;
        socket.connectToServer(channel.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        // Twice the limit and no newline at the end: the refusal has to come from the length
        // alone, before any line is complete.
        socket.write("open https://quib.app/i/1?" +
                     QByteArray(InstanceChannel::maxMessage * 2, 'a'));
        socket.flush();
        // Told why, so a sender knows at once rather than waiting for an answer.
        QTRY_VERIFY(socket.canReadLine());
        // The reason is read first; the channel hangs up after sending it.
        QVERIFY(socket.readLine().startsWith("refused"));
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(links.size() + reopens.size(), 0);
    }

    // Links have a known limit. One that fits is handed over whole; a launch with a
    // longer one says so and ends at once, though the instance would wait a minute.
    void aLinkPastTheLimitIsRefusedAtOnce_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("outcome");
        const int limit = int(InstanceChannel::maxLinkBytes);
        // The two rows around the limit pin it to the byte: a link of exactly maxLinkBytes passes,
        // one byte more does not.
        QTest::newRow("at the limit") << limit << QByteArray("forwarded");
        QTest::newRow("one past") << limit + 1 << QByteArray("refused");
        QTest::newRow("far past") << 100000 << QByteArray("refused");
    }
    void aLinkPastTheLimitIsRefusedAtOnce()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, outcome);
        const QString folder = freshFolder();
        Helper owner(launchArgs(folder, QString()));
        QVERIFY(owner.waitFor("owner"));
        QString link = QStringLiteral("https://quib.app/i/42?q=");
        // The prefix has 24 characters, so a length of 100000 adds 99976 times "a". All of it is
        // ASCII, which makes the count of characters the count of bytes.
        link += QString(length - link.size(), QLatin1Char('a'));

        // Would wait 60 seconds, while waitForExit() allows 20: a launch that sat out its patience
        // instead of refusing at once fails the case.
        Helper second(launchArgs(folder, link, 60000));
        QVERIFY(second.waitForExit());
        QCOMPARE(second.output(), outcome + '\n');
        // A link at the limit must arrive uncut; of a refused one the owner must have heard
        // nothing at all.
        if (outcome == "forwarded")
            QVERIFY(owner.waitFor("link " + link.toUtf8()));
        else
            QCOMPARE(owner.output(), QByteArray("owner\n"));
    }

    void aFloodDoesNotCloseTheChannel()
    {
        InstanceChannel channel(freshFolder());
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        channel.startDelivery();
        // Started before the limit is lowered, since a child inherits the limits of its parent and
        // would otherwise have too few descriptors for 400 connections.
        Helper flood({"--as-flood", channel.socketPath(), "400"});
        QVERIFY(flood.process().waitForStarted());

        // Few descriptors to spare, as a long-running instance might have: holding
        // every connection of the flood would run out of them.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        // Counts this process's open descriptors through /proc. With 20 open the limit becomes 84,
        // far below the 400 connections to come.
        const auto open = QDir("/proc/self/fd")
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                              .size();
        rlimit tight = before;
        // Only the soft limit changes. The hard one stays, so the old value can be set again
        // afterwards without special rights.
        tight.rlim_cur = rlim_t(open + 64);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        flood.process().write("go\n");
        // This result and the two after it are kept and checked at the end, because a failed
        // QVERIFY returns at once and would leave the tight limit in force for the cases that
        // follow.
        const bool flooded = flood.waitFor("flooded", 60000);
        const bool listening = channel.isListening();
        // The flood's connections that are held are dropped once idle; a launch
        // waits for that, as it would for a busy instance.
        Helper launch(launchArgs(QFileInfo(channel.socketPath()).path(), QString()));
        const bool answered = launch.waitFor("forwarded");
        // End of input is the flood's sign to stop holding its connections and end.
        flood.process().closeWriteChannel();
        QVERIFY(flood.waitForExit());
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);

        QVERIFY(flooded);
        QVERIFY(listening);
        QVERIFY(answered);
    }

    void onlyThisUserIsHeard_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("this user") << false;
        QTest::newRow("another user") << true;
    }

    void onlyThisUserIsHeard()
    {
        QFETCH(bool, otherUser);
        if (otherUser && ::geteuid() != 0) QSKIP("running a process as another user needs root");
        // A folder and socket opened to everyone by mistake: the peer check is all
        // that is left between another user and the instance.
        const QString folder = freshFolder();
        InstanceChannel channel(folder);
        QCOMPARE(channel.claim(QString()), InstanceChannel::Claim::Owner);
        channel.startDelivery();
        // With 0755 others can pass through the folder, and 0777 on the socket grants the write
        // permission a connect needs. The folder above was opened for passing in initTestCase().
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(channel.socketPath()).constData(), 0777) == 0);
        QSignalSpy links(&channel, &InstanceChannel::linkReceived);
        QSignalSpy reopens(&channel, &InstanceChannel::reopenRequested);

        // Sends the raw line that a forward would send, "open" and the link, so that only the user
        // of the sending process differs between the rows.
        Helper peer({"--as-client", channel.socketPath(), "open quib://quib.app/i/5"}, otherUser);
        QVERIFY(peer.waitForExit());
        if (otherUser) {
            // Nothing after "reply": the connection was closed without an answer, not even a
            // refusal.
            QCOMPARE(peer.output(), QByteArray("reply \n"));
            QTest::qWait(50);
            QCOMPARE(links.size() + reopens.size(), 0);
        } else {
            QCOMPARE(peer.output(), QByteArray("reply ok\n"));
            QTRY_COMPARE(links.size(), 1);
        }
    }

    void onlyThisUsersInstanceIsTold_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("this user") << false;
        QTest::newRow("another user") << true;
    }

    void onlyThisUsersInstanceIsTold()
    {
        QFETCH(bool, otherUser);
        if (otherUser && ::geteuid() != 0) QSKIP("running a process as another user needs root");
        // A socket some other user made where ours should be.
        QTemporaryDir shared;
        // Anyone may create files here, and the sticky bit keeps users from removing each other's,
        // as in /tmp. Without it the other user could not place a socket in the folder.
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString socket = shared.filePath("quib.socket");
        Helper squatter({"--as-server", socket}, otherUser);
        QVERIFY(squatter.waitFor("listening"));

        // Can block this thread, as the listener is a process of its own.
        const InstanceChannel::Forward result =
            InstanceChannel::forward(socket, "quib://quib.app/i/6?token=secret");
        // Lets a "got" line still on its way arrive, so that its absence below means something.
        QTest::qWait(100);
        if (otherUser) {
            QCOMPARE(result, InstanceChannel::Forward::WrongPeer);
            // The link may carry a token, so it is not enough that the result is WrongPeer:
            // nothing of the message may have been sent.
            QVERIFY(!squatter.output().contains("got"));
        } else {
            QCOMPARE(result, delivered);
            QVERIFY(squatter.waitFor("got open quib://quib.app/i/6?token=secret"));
        }
    }

    void privateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode");  // -1: no XDG_RUNTIME_DIR
        QTest::addColumn<QString>("existing"); // what "quib-<uid>" is beforehand
        QTest::addColumn<QString>("expected"); // "runtime", "own" or "refused"
        QTest::newRow("private runtime folder") << 0700 << ""
                                                << "runtime";
        QTest::newRow("no runtime folder") << -1 << ""
                                           << "own";
        // A runtime folder open to others is passed over for the own one. The own folder is the
        // last choice, so if that is unfit the result is a refusal.
        QTest::newRow("runtime folder open to others") << 0755 << ""
                                                       << "own";
        QTest::newRow("own folder already there") << -1 << "private"
                                                  << "own";
        QTest::newRow("own folder open to others") << -1 << "open"
                                                   << "refused";
        QTest::newRow("own name is a link") << -1 << "link"
                                            << "refused";
        QTest::newRow("own name is a file") << -1 << "file"
                                            << "refused";
        QTest::newRow("own name taken by another user") << -1 << "other user"
                                                        << "refused";
    }

    void privateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        if (existing == "other user" && ::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QTemporaryDir temp;
        const QString runtime = temp.filePath("runtime");
        if (runtimeMode >= 0) {
            QVERIFY(QDir().mkdir(runtime));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)) == 0);
        }
        // Named after the effective user, for example "quib-1000", in the folder given to locate()
        // as the fallback.
        const QString own = temp.filePath(QStringLiteral("quib-%1").arg(::geteuid()));
        const QByteArray ownPath = QFile::encodeName(own);
        if (existing == "private" || existing == "open" || existing == "other user") {
            // The chmod after it makes the mode exact, since the umask may have taken bits from
            // the one given to mkdir().
            QVERIFY(::mkdir(ownPath.constData(), existing == "open" ? 0755 : 0700) == 0);
            QVERIFY(::chmod(ownPath.constData(), existing == "open" ? 0755 : 0700) == 0);
            if (existing == "other user")
                QVERIFY(::chown(ownPath.constData(), helper::nobody, helper::nobody) == 0);
        } else if (existing == "link") {
            // The target is a private folder, so a check that followed the link would find nothing
            // wrong; the row passes only if the link itself is noticed.
            QVERIFY(::mkdir(QFile::encodeName(temp.filePath("elsewhere")).constData(), 0700) == 0);
            QVERIFY(QFile::link(temp.filePath("elsewhere"), own));
        } else if (existing == "file") {
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QString error;
        const std::optional<QString> folder =
            ChannelFolder::locate(runtimeMode >= 0 ? runtime : QString(), temp.path(), &error);
        if (expected == "refused") {
            QCOMPARE(folder, std::nullopt);
            // The message has to name the path, so that whoever reads it knows which folder to
            // look at.
            QVERIFY2(error.contains(own), qPrintable(error));
            return;
        }
        QVERIFY2(folder.has_value(), qPrintable(error));
        QCOMPARE(*folder, expected == "runtime" ? runtime : own);
        QString why;
        // The choice must also pass the separate check, which ties locate() and isPrivate() to the
        // same idea of private.
        QVERIFY2(ChannelFolder::isPrivate(*folder, &why), qPrintable(why));
    }

    void linksWaitForTheAppToSubscribe()
    {
        LocalDeepLinkSource source(std::nullopt);
        const QUrl a(QStringLiteral("quib://quib.app/i/1"));
        const QUrl b(QStringLiteral("quib://quib.app/i/2"));
        source.offer(a);
        source.offer(b);
        // Nobody is connected to linkArrived yet, so both links are held back.
        QCOMPARE(source.pendingCount(), 2);

        QList<QUrl> received;
        QObject subscriber;
        // Connecting is all a subscriber does: the held links then come by themselves, in the
        // order they were offered.
        connect(&source, &DeepLinkSource::linkArrived, &subscriber,
                [&received](const QUrl& link) { received.append(link); });
        QTRY_COMPARE(received, (QList<QUrl>{a, b}));
        source.offer(a); // subscribed now: straight through
        // Checked without waiting: with a subscriber present, offer() emits before it returns.
        QCOMPARE(received.size(), 3);
        QCOMPARE(source.pendingCount(), 0);
    }
};

int main(int argc, char** argv)
{
    // Decided before an application object exists, as run() makes its own and a process may have
    // only one at a time.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--as-")) return helper::run(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstanceChannel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance_channel.moc"
