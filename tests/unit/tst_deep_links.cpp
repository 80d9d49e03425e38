/*
 * Follows a link from the address to the card on the deck. DeepLinks::itemId turns an address into
 * an id, a DeepLinks object passes on the ids of the launching link and of later ones from its
 * source, and QuibApp::openLinkedItem fetches the item, puts it on the deck and shows the deck
 * tab, or sends a message when that fails. A fake source delivers the links and a loopback server
 * answers the fetches, so the real client runs without an outside service. A link source delivers
 * nothing to the callback until start() has run, nor after dispose().
 */
#include "api/quib_api.h"
#include "api/service_config.h"
#include "fake_platform.h"
#include "loopback_server.h"
#include "root/app_scope.h"
#include "root/deep_links.h"
#include "root/navigator.h"
#include "root/quib_app.h"
#include "state/deck_controller.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the root view: records the messages the navigator asks it to show.
class RecordingMessenger : public QObject {
    Q_OBJECT
public:
    // Passing this as the connection's context ends the connection when the messenger goes, so a
    // navigator that outlives it does not call into a dead object.
    void listen(Navigator* navigator)
    {
        connect(navigator, &Navigator::message, this, [this](const QString& text, bool error) {
            shown.append({text, error});
        });
    }
    // Each message with its error flag, in the order shown.
    QList<std::pair<QString, bool>> shown;
};

// One arg() call fills both places marked %1, so the id and the picture's name agree: 42 gives id
// 42 and 42.png.
QByteArray itemJson(qint64 id)
{
    return QStringLiteral("{\"item\":{\"id\":%1,\"url\":\"https://example.org/%1.png\"}}")
        .arg(id)
        .toUtf8();
}

} // namespace

// The tests climb from parsing alone, through the intake with a fake source, to the whole app with
// a server.
class TestDeepLinks : public QObject {
    Q_OBJECT

private slots:
    void itemId_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<qint64>("expected"); // -1: no id (every valid row below is >= 0 or named)
        // Negative ids are valid, so a number in expected cannot by itself say that there is none.
        QTest::addColumn<bool>("hasId");

        auto yes = [](const char* name, const char* link, qint64 id) {
            QTest::newRow(name) << QString::fromUtf8(link) << id << true;
        };
        auto no = [](const char* name, const char* link) {
            QTest::newRow(name) << QString::fromUtf8(link) << qint64(-1) << false;
        };
        yes("https", "https://quib.app/i/42", 42);
        yes("www", "https://www.quib.app/i/42", 42);
        yes("capital host", "https://QUIB.APP/i/42", 42);
        yes("capital www host", "https://WWW.Quib.App/i/42", 42);
        // The scheme is not compared; host and path decide.
        yes("other scheme", "quib://quib.app/i/42", 42);
        yes("query", "https://quib.app/i/42?ref=x", 42);
        yes("fragment", "https://quib.app/i/42#top", 42);
        // User, password and port are passed over in the same way as query and fragment.
        yes("port and user", "https://me:pw@quib.app:8443/i/42", 42);
        yes("negative id", "https://quib.app/i/-7", -7);
        yes("plus sign", "https://quib.app/i/+9", 9);
        yes("leading zeros", "https://quib.app/i/007", 7);
        // The two ends of the 64-bit range are still ids; one step further either way, in the
        // overflow rows below, is none.
        yes("int64 max", "https://quib.app/i/9223372036854775807",
            std::numeric_limits<qint64>::max());
        yes("int64 min", "https://quib.app/i/-9223372036854775808",
            std::numeric_limits<qint64>::min());
        // The segments are decoded after the path is split: %69 is i and %34%32 is 42. An encoded
        // slash therefore does not split anything, and i%2F42 further down stays a single segment
        // and is refused.
        yes("percent-encoded segments", "https://quib.app/%69/%34%32", 42);

        // The slash leaves an empty third segment, and exactly two are accepted.
        no("trailing slash", "https://quib.app/i/42/");
        no("not a number", "https://quib.app/i/abc");
        no("other first segment", "https://quib.app/x/42");
        no("three segments", "https://quib.app/i/42/more");
        no("other host", "https://example.org/i/42");
        // Only www is accepted in front of the host.
        no("subdomain other than www", "https://img.quib.app/i/42");
        // The host is compared as a whole; a test of its ending alone would let this one through.
        no("host as suffix", "https://notquib.app/i/42");
        no("int64 overflow", "https://quib.app/i/9223372036854775808");
        no("int64 underflow", "https://quib.app/i/-9223372036854775809");
        no("fraction", "https://quib.app/i/4.2");
        // %20 is a blank, which is not trimmed off before the number is read.
        no("blank around id", "https://quib.app/i/%2042");
        no("hexadecimal", "https://quib.app/i/0x2a");
        no("sign alone", "https://quib.app/i/-");
        no("empty id", "https://quib.app/i/");
        no("only i", "https://quib.app/i");
        no("no path", "https://quib.app");
        // The first segment is empty here, so i is no longer the first.
        no("double slash", "https://quib.app//i/42");
        no("encoded slash joins segments", "https://quib.app/i%2F42");
        // Case matters in the path, although it does not in the host.
        no("capital I", "https://quib.app/I/42");
        // The path is right but there is no host to match the service's.
        no("no host", "quib:/i/42");
    }

    void itemId()
    {
        QFETCH(QString, link);
        QFETCH(qint64, expected);
        QFETCH(bool, hasId);
        const std::optional<qint64> id = DeepLinks::itemId(QUrl(link), QStringLiteral("quib.app"));
        QCOMPARE(id.has_value(), hasId);
        // Without an id there is no value to read, so expected is compared only in the accepting
        // rows.
        if (hasId) QCOMPARE(*id, expected);
    }

    void itemIdFollowsTheServiceHostNotItsPort()
    {
        // A service on this machine: links name the host alone.
        QCOMPARE(DeepLinks::itemId(QUrl(QStringLiteral("quib://127.0.0.1/i/5")),
                                   QStringLiteral("127.0.0.1")),
                 std::optional<qint64>(5));
        // No host is built in: with another service set, links to quib.app are refused too.
        QCOMPARE(DeepLinks::itemId(QUrl(QStringLiteral("quib://quib.app/i/5")),
                                   QStringLiteral("127.0.0.1")),
                 std::nullopt);
    }

    void launchingLinkThenArrivingLinksInOrder()
    {
        FakeDeepLinkSource source;
        source.launching = QUrl(QStringLiteral("https://quib.app/i/1"));
        QList<qint64> opened;
        DeepLinks links(&source, QStringLiteral("quib.app"),
                        [&opened](qint64 id) { opened.append(id); });
        QVERIFY(opened.isEmpty()); // nothing before start

        // start() handles the link that launched the program, so its id comes before those
        // delivered later.
        QCoro::waitFor(links.start());
        QCOMPARE(opened, QList<qint64>{1});

        // Deliveries are handled within the call, so the list can be compared below without
        // running the event loop.
        source.deliver(QUrl(QStringLiteral("https://www.quib.app/i/2")));
        source.deliver(QUrl(QStringLiteral("https://example.org/i/3"))); // ignored
        source.deliver(QUrl(QStringLiteral("quib://quib.app/i/4")));
        QCOMPARE(opened, (QList<qint64>{1, 2, 4}));
    }

    void nothingIsHandledAfterDispose()
    {
        FakeDeepLinkSource source;
        QList<qint64> opened;
        DeepLinks links(&source, QStringLiteral("quib.app"),
                        [&opened](qint64 id) { opened.append(id); });
        // This source has no launching link, so start() opens nothing and an id seen later could
        // come only from the delivery.
        QCoro::waitFor(links.start());
        links.dispose();
        source.deliver(QUrl(QStringLiteral("https://quib.app/i/9")));
        QVERIFY(opened.isEmpty());
        links.dispose(); // twice is harmless
    }

    void unavailableSourceWritesOneLineAndCarriesOn_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("line");
        QTest::newRow("no source")
            << true << QStringLiteral("deep links unavailable: no deep-link source");
        // The source's own words, not the intake's.
        QTest::newRow("failing source")
            << false << QStringLiteral("deep links unavailable: the link portal refused");
    }

    void unavailableSourceWritesOneLineAndCarriesOn()
    {
        QFETCH(bool, missing);
        QFETCH(QString, line);
        FakeDeepLinkSource source;
        // Matters only to the failing row; in the other the intake gets a null source and never
        // sees this one.
        source.fail = true;
        QList<qint64> opened;
        DeepLinks links(missing ? nullptr : &source, QStringLiteral("quib.app"),
                        [&opened](qint64 id) { opened.append(id); });
        // Besides keeping the expected warning out of the output, this fails the test if the line
        // is not written.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        QCoro::waitFor(links.start());
        // A failed start leaves no subscription.
        source.deliver(QUrl(QStringLiteral("https://quib.app/i/1")));
        QVERIFY(opened.isEmpty());
        links.dispose();
    }

    void openItemPutsTheItemOnTheDeckAndShowsTheDeckTab()
    {
        LoopbackServer server;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/42"),
                  LoopbackServer::Reply{200, itemJson(42)});
        FakePlatform platform;
        QuibApp app(nullptr, new QuibApi(server.baseUrl()));
        RecordingMessenger messenger;
        messenger.listen(app.navigator());
        // Starts on another tab, so that ending on the deck tab shows that the link switched it.
        app.setTab(int(QuibTab::Log));

        QCoro::waitFor(app.openLinkedItem(42));

        QVERIFY(app.deck()->current().has_value());
        QCOMPARE(app.deck()->current()->id(), 42);
        QCOMPARE(app.tab(), int(QuibTab::Quib));
        QVERIFY(messenger.shown.isEmpty());
        // The deck was never started, so its card can come only from the linked item's request.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QStringLiteral("/api/item/42"));
    }

    void openItemOfAnUnknownIdShowsOnlyAMessage()
    {
        LoopbackServer server;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/7"),
                  LoopbackServer::Reply{200, itemJson(7)});
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/404"),
                  LoopbackServer::Reply{404, "{\"error\":{\"message\":\"No such item.\"}}"});
        FakePlatform platform;
        QuibApp app(nullptr, new QuibApi(server.baseUrl()));
        RecordingMessenger messenger;
        messenger.listen(app.navigator());
        // Puts a card on the deck first, so the failing link has something it could wrongly
        // replace. It also switches to the deck tab, which is why the tab is set again afterwards.
        QCoro::waitFor(app.openLinkedItem(7));
        app.setTab(int(QuibTab::Stash));

        QCoro::waitFor(app.openLinkedItem(404));

        QCOMPARE(messenger.shown.size(), 1);
        // The message names the id that was asked for and does not repeat the server's own text.
        QCOMPARE(messenger.shown.first().first, QStringLiteral("NO SUCH IMAGE  #404"));
        QCOMPARE(messenger.shown.first().second, true);
        QCOMPARE(app.tab(), int(QuibTab::Stash));
        QCOMPARE(app.deck()->current()->id(), 7);
        QCOMPARE(app.deck()->cardCount(), 1);
    }

    void openItemWithoutARootViewShowsNothing()
    {
        LoopbackServer server;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/5"),
                  LoopbackServer::Reply{500, {}});
        FakePlatform platform;
        QuibApp app(nullptr, new QuibApi(server.baseUrl()));
        QCoro::waitFor(app.openLinkedItem(5)); // nobody listens: nothing to show, nothing fails
        QCOMPARE(app.tab(), int(QuibTab::Quib));
        QVERIFY(!app.deck()->hasCurrent());
    }

    // The client outlives the root here, so the fetch does come back after the
    // root is gone (teardown closes the client, which ends it); it must touch nothing.
    void openItemFinishingAfterTeardownDoesNothing()
    {
        LoopbackServer server;
        LoopbackServer::Reply slow{200, itemJson(8)};
        // Leaves time to delete the app between the arrival of the request and its reply.
        slow.delayMs = 200;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/8"), slow);
        FakePlatform platform;
        RecordingMessenger messenger;
        QObject clientOwner;
        // The client belongs to clientOwner, so deleting the app does not delete it and the reply
        // can still be received.
        auto* api = new QuibApi(server.baseUrl(), &clientOwner);
        auto* app = new QuibApp(nullptr, api);
        messenger.listen(app->navigator());
        bool resumed = false;
        // Takes what it needs as parameters, which are copied into the coroutine's frame and stay
        // valid while it is suspended.
        auto open = [](QuibApp* root, bool* resumed) -> QCoro::Task<void> {
            co_await root->openLinkedItem(8);
            *resumed = true;
        };
        // The returned task is dropped on purpose. The coroutine runs on by itself and reports its
        // end through resumed.
        open(app, &resumed);
        // The request must have reached the server before the app is deleted, or the fetch would
        // not be in flight at that moment.
        QTRY_COMPARE(server.requests().size(), 1);
        delete app;
        // Shows that the coroutine came back after the teardown; without this the empty message
        // list would prove nothing.
        QTRY_VERIFY(resumed);
        QVERIFY(messenger.shown.isEmpty());
    }

    void linksFromTheSourceReachTheRoot()
    {
        LoopbackServer server;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/item/3"),
                  LoopbackServer::Reply{200, itemJson(3)});
        FakePlatform platform;
        // The app follows its client's service: links name that service.
        platform.links.launching = QUrl(server.baseUrl() + QStringLiteral("/i/3"));
        QuibApp app(nullptr, new QuibApi(server.baseUrl()));
        app.setTab(int(QuibTab::Push));
        // Waits only for the intake; the fetch it sets off finishes later, so the tab below is
        // polled.
        QCoro::waitFor(app.links()->start());
        QTRY_COMPARE(app.tab(), int(QuibTab::Quib));
        QCOMPARE(app.deck()->current()->id(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDeepLinks)
#include "tst_deep_links.moc"
