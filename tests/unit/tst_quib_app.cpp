/*
 * Runs QuibApp against a fake platform and a scripted API, and checks what it starts, what it owns
 * and how it comes apart. With `hold` set, the API records its calls but keeps the replies back
 * until releaseAll(), so a case can look at the state between request and answer. Each case
 * creates its FakePlatform and API before the app, so the app is destroyed while both still exist.
 * Steps from different sources land in one list, which is how their order is compared.
 */
#include "api/service_config.h"
#include "fake_platform.h"
#include "root/app_scope.h"
#include "root/navigator.h"
#include "root/quib_app.h"
#include "scripted_api.h"
#include "state/deck_controller.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include <QPointer>
#include <QtTest>

namespace {
// A link source that writes into the same record as the service.
class RecordingLinks : public FakeDeepLinkSource {
    Q_OBJECT
public:
    QStringList* record = nullptr;
    QCoro::Task<std::optional<QUrl>> launchingLink() override
    {
        // This override is not a coroutine itself, so the entry is made when the app makes the
        // call, not when the task is awaited.
        record->append(QStringLiteral("launching link"));
        return FakeDeepLinkSource::launchingLink();
    }
};

// Stands in for the root view: records the messages the navigator asks it to show.
class Messenger : public QObject {
    Q_OBJECT
public:
    QStringList shown;
    void listen(Navigator* navigator)
    {
        connect(navigator, &Navigator::message, this, [this](const QString& text, bool error) {
            shown.append(text + (error ? QStringLiteral(" (error)") : QString()));
        });
    }
};
} // namespace

class TestQuibApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // defaultClientTalksToTheServiceHost() expects this host from an app that is given no
        // client of its own.
        ServiceConfig::setCurrent(ServiceConfig::fromSetting(QStringLiteral("https://quib.test")));
    }

    void startsStashDeckAndLinksInOrderWithoutWaiting()
    {
        FakePlatform platform;
        ScriptedApi api(this);
        RecordingLinks links;
        links.record = &api.calls;
        Platform::registerDeepLinks(&links);
        QCoro::waitFor(platform.settings.setStash(QStringLiteral("[]")));

        api.hold = true; // the deck's requests stay on their way
        QuibApp app(nullptr, &api);
        // The stored stash is in memory: the stash has read it once it announces itself.
        connect(app.stash(), &Observable::changed, this,
                [&api] { api.calls.append(QStringLiteral("stash read")); });
        // Building the app must send nothing; requests begin with start().
        QCOMPARE(api.calls, QStringList());
        app.start();
        // No reply has been released yet, so finding all four entries here shows that no step
        // waits for the answer to an earlier one.
        QCOMPARE(api.calls, (QStringList{"stash read", "list 1 1", "random", "launching link"}));

        QCOMPARE(AppScope::current(), app.scope());
        QCOMPARE(app.scope()->api(), &api);
        QCOMPARE(app.scope()->deck(), app.deck());
        QCOMPARE(app.scope()->log(), app.log());
        QCOMPARE(app.scope()->stash(), app.stash());
        QCOMPARE(app.tab(), int(QuibTab::Quib));

        api.hold = false;
        // The counter gives successive random items the ids 1, 2, 3 and so on, so no two of them
        // are duplicates.
        auto next = std::make_shared<qint64>(0);
        api.onRandom = [next] { return ScriptedApi::makeItem(++*next); };
        api.queueList(ScriptedApi::makePage({1}, true, 12));
        api.releaseAll();
        QCOMPARE(app.deck()->cards().size(), 4);
        QCOMPARE(app.deck()->total(), std::optional<qint64>(12));
    }

    void defaultClientTalksToTheServiceHost()
    {
        FakePlatform platform;
        QuibApp app;
        QCOMPARE(app.api()->baseUrl(), QStringLiteral("https://quib.test"));
        QCOMPARE(app.api()->parent(), &app);
    }

    void teardownReleasesThenClosesAndDropsLateReplies()
    {
        FakePlatform platform;
        ScriptedApi api(this);
        api.hold = true;
        // On the heap, so that the case chooses the moment of destruction and can look at what is
        // left afterwards.
        auto* app = new QuibApp(nullptr, &api);
        QPointer<DeckController> deck(app->deck());
        QPointer<LogController> log(app->log());
        QPointer<StashStore> stash(app->stash());
        app->start();
        log->loadMore();
        QCOMPARE(api.heldCount(), 3); // total, random, log page

        QStringList atClose;
        // A controller that is already destroyed reads as "live" here, since its QPointer is null.
        // "released" therefore means released and still existing when the API is closed.
        api.onClose = [&] {
            atClose << (deck && deck->isReleased() ? "deck released" : "deck live")
                    << (log && log->isReleased() ? "log released" : "log live")
                    << (stash && stash->isReleased() ? "stash released" : "stash live");
        };
        delete app;
        QCOMPARE(atClose, (QStringList{"deck released", "log released", "stash released"}));
        QVERIFY(api.closed);
        QVERIFY(!deck && !log && !stash);

        // Replies that arrive after teardown find nothing to change.
        api.hold = false;
        api.onRandom = [] { return ScriptedApi::makeItem(1); };
        api.onList = [](int, int) { return ScriptedApi::makePage({1}, true, 1); };
        api.releaseAll();
        QCoreApplication::processEvents();
        // The one call dates from before the teardown. A deck still reacting to its late reply
        // could ask for more and raise the count.
        QCOMPARE(api.randomCalls, 1);
    }

    void openItemPutsItOnTheDeck_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("found") << true << int(QuibTab::Quib) << QStringList{};
        QTest::newRow("no such image")
            << false << int(QuibTab::Log) << QStringList{"NO SUCH IMAGE  #42 (error)"};
    }
    void openItemPutsItOnTheDeck()
    {
        QFETCH(bool, found);
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        FakePlatform platform;
        ScriptedApi api(this);
        Messenger messenger;
        QuibApp app(nullptr, &api);
        messenger.listen(app.navigator());
        // Starting on the log tab tells the rows apart: a found item has to switch to the quib
        // tab, a missing one has to leave the tab alone.
        app.setTab(int(QuibTab::Log));
        if (found)
            api.queueItem(ScriptedApi::makeItem(42));
        else
            api.queueItemFailure(std::make_exception_ptr(Failure(QStringLiteral("Not found."))));
        QCoro::waitFor(app.openLinkedItem(42));
        QCOMPARE(api.itemCalls, QList<qint64>{42});
        QCOMPARE(app.tab(), tab);
        QCOMPARE(app.deck()->current().has_value(), found);
        QCOMPARE(messenger.shown, shown);
    }
};

QTEST_GUILESS_MAIN(TestQuibApp)
#include "tst_quib_app.moc"
