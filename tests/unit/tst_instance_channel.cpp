#include "deep_links.h"
#include "instance_channel.h"
#include "local_deep_link_source.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>

// The second launch's side runs on a thread of its own, since it blocks while the
// running instance answers from this thread's event loop.
static bool forwardFromAnotherLaunch(const QString& name, const QString& link)
{
    auto done = std::async(std::launch::async,
                           [name, link]() { return InstanceChannel::forward(name, link, 2000); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return done.get();
}

class TestInstanceChannel : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    QString socketName() const { return _dir.filePath(QStringLiteral("quib.socket")); }

private slots:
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
        QTest::newRow("not a link: reopen only") << QStringLiteral("just words") << QString();
        QTest::newRow("relative: reopen only") << QStringLiteral("/i/42") << QString();
    }

    void secondLaunchHandsOver()
    {
        QFETCH(QString, sent);
        QFETCH(QString, link);
        InstanceChannel channel(socketName());
        QVERIFY(channel.listen());
        QSignalSpy links(&channel, &InstanceChannel::linkReceived);
        QSignalSpy reopens(&channel, &InstanceChannel::reopenRequested);

        QVERIFY(forwardFromAnotherLaunch(socketName(), sent));
        QTRY_COMPARE(links.size() + reopens.size(), 1);
        if (link.isEmpty()) {
            QCOMPARE(reopens.size(), 1);
        } else {
            QCOMPARE(links.size(), 1);
            const QUrl received = links.first().first().toUrl();
            QCOMPARE(received, QUrl(link));
            QCOMPARE(DeepLinks::itemId(received, QStringLiteral("quib.app")),
                     std::optional<qint64>(42));
        }
    }

    void nothingRunning()
    {
        QVERIFY(!InstanceChannel::forward(socketName() + QStringLiteral(".none"), QString(), 200));
    }

    void aLeftoverSocketFileIsReplaced()
    {
        const QString name = _dir.filePath(QStringLiteral("stale.socket"));
        {
            InstanceChannel crashed(name);
            QVERIFY(crashed.listen());
        }
        QFile leftover(name);
        QVERIFY(leftover.open(QIODevice::WriteOnly)); // a plain file where the socket was
        leftover.close();
        QVERIFY(!InstanceChannel::forward(name, QString(), 200));
        InstanceChannel channel(name);
        QVERIFY(channel.listen());
        QVERIFY(forwardFromAnotherLaunch(name, QString()));
    }

    void anOversizedMessageIsRefused()
    {
        InstanceChannel channel(socketName());
        QVERIFY(channel.listen());
        QSignalSpy links(&channel, &InstanceChannel::linkReceived);
        QSignalSpy reopens(&channel, &InstanceChannel::reopenRequested);
        QLocalSocket socket;
        socket.connectToServer(socketName());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("open https://quib.app/i/1?" +
                     QByteArray(InstanceChannel::maxMessage * 2, 'a'));
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(links.size() + reopens.size(), 0);
    }

    void linksWaitForTheAppToSubscribe()
    {
        LocalDeepLinkSource source(std::nullopt);
        const QUrl a(QStringLiteral("quib://quib.app/i/1"));
        const QUrl b(QStringLiteral("quib://quib.app/i/2"));
        source.offer(a);
        source.offer(b);
        QCOMPARE(source.pendingCount(), 2);

        QList<QUrl> received;
        QObject subscriber;
        connect(&source, &DeepLinkSource::linkArrived, &subscriber,
                [&received](const QUrl& link) { received.append(link); });
        QTRY_COMPARE(received, (QList<QUrl>{a, b}));
        source.offer(a); // subscribed now: straight through
        QCOMPARE(received.size(), 3);
        QCOMPARE(source.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instance_channel.moc"
