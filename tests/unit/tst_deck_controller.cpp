/*
 * Drives a DeckController through filling, paging, mode switches, swipes, failures and release,
 * against a ScriptedApi that answers from lambdas or queues. Answers come back within the call
 * unless a test sets api.hold, which parks requests until releaseNext or releaseAll. A parked
 * request takes its answer when it is released, so a test can still script or replace that answer
 * in between. The usual order is hold, trigger a refill, change something, lift the hold, script
 * the answers, release. The tests then compare card ids, request counts and the notifications
 * seen.
 */
#include "api/api_exception.h"
#include "fake_platform.h"
#include "records/failure.h"
#include "scripted_api.h"
#include "state/deck_controller.h"
#include "state/stash_store.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Keeps the order of the cards, so a comparison checks their places in the queue as well as their
// ids.
QList<qint64> ids(const QList<Item>& items)
{
    QList<qint64> out;
    for (const Item& item : items)
        out.append(item.id());
    return out;
}

// A service whose random items are 1, 2, 3, … in turn.
void countRandoms(ScriptedApi& api)
{
    // The counter is shared with the lambda because it must live on after this function returns;
    // counting up before use makes the first id 1.
    auto next = std::make_shared<qint64>(0);
    api.onRandom = [next] { return ScriptedApi::makeItem(++*next); };
}

// A newest listing of `count` items, 10 to a page, newest (highest id) first.
void listing(ScriptedApi& api, int count, std::optional<qint64> total = std::nullopt)
{
    // With 23 items, page 3 runs i over 20 to 22 and gives ids 3, 2, 1; 30 < 23 is false, so it
    // reports nothing more. A full last page ends the listing too: with 10 items, page 1 already
    // says so.
    api.onList = [count, total](int page, int perPage) {
        QList<qint64> pageIds;
        for (int i = (page - 1) * perPage; i < qMin(count, page * perPage); ++i)
            pageIds.append(count - i);
        return ScriptedApi::makePage(pageIds, page * perPage < count, total);
    };
}

// Packed as an exception_ptr so that a test can queue the failure ahead of the request that is to
// meet it.
std::exception_ptr serverError()
{
    return std::make_exception_ptr(ApiException(500, QStringLiteral("Server error (500).")));
}
} // namespace

// Holds no members: each test builds its own api and deck, so nothing carries over from one row to
// the next.
class TestDeckController : public QObject {
    Q_OBJECT
private slots:
    void startFillsFourRandomCardsAndAsksTotalOnce_data()
    {
        QTest::addColumn<bool>("totalFails");
        QTest::newRow("total known") << false;
        QTest::newRow("total request fails") << true;
    }
    void startFillsFourRandomCardsAndAsksTotalOnce()
    {
        QFETCH(bool, totalFails);
        ScriptedApi api;
        countRandoms(api);
        // The total comes from a listing. Its one item, 77, must not turn up among the cards,
        // which are random ones in this mode.
        if (totalFails)
            api.queueListFailure(serverError());
        else
            api.queueList(ScriptedApi::makePage({77}, true, 1234));
        DeckController deck(&api);
        // Building the deck asks for nothing; requests begin with start().
        QCOMPARE(api.calls, QStringList());

        QCoro::waitFor(deck.start());

        // One page of one item is enough to read the total, and it is asked for once, whether or
        // not it succeeds.
        QCOMPARE(api.listCalls, (QList<ScriptedApi::ListCall>{{1, 1}}));
        QCOMPARE(api.randomCalls, 4);
        QCOMPARE(ids(deck.cards()), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(deck.current()->id(), 1);
        QCOMPARE(deck.loading(), false);
        QCOMPARE(deck.error(), std::nullopt); // a failed total is no refill failure
        QCOMPARE(deck.total(), totalFails ? std::nullopt : std::optional<qint64>(1234));
    }

    void refillNotifiesPerBatchAndAroundTheRefill()
    {
        ScriptedApi api;
        countRandoms(api);
        DeckController deck(&api);
        QSignalSpy changed(&deck, &Observable::changed);
        QList<bool> loadingSeen;
        // Samples loading() inside each notification, so the list shows the state a listener finds
        // at that moment: still true at the fourth card, false only at the last one.
        connect(&deck, &Observable::changed, this, [&] { loadingSeen.append(deck.loading()); });
        QCoro::waitFor(deck.fill());
        // start, one per card, end
        QCOMPARE(loadingSeen, (QList<bool>{true, true, true, true, true, false}));
    }

    void randomSkipsRecentAndQueuedItemsThenTakesTheFifth_data()
    {
        QTest::addColumn<QList<qint64>>("answers");
        QTest::addColumn<qint64>("taken");
        QTest::addColumn<int>("requests");
        // Cards 2..5 are queued and 1 was just moved past when the refill asks.
        QTest::newRow("fresh at once") << QList<qint64>{9} << qint64(9) << 1;
        // 1 is refused as recent and 3 as queued, so 9 is the third request.
        QTest::newRow("recent and queued skipped") << QList<qint64>{1, 3, 9} << qint64(9) << 3;
        QTest::newRow("fourth attempt still checked")
            << QList<qint64>{1, 1, 1, 9} << qint64(9) << 4;
        // Four answers of 1 are refused, then the fifth is accepted although 1 is still recent.
        // The limit keeps a service with few items from holding up the refill.
        QTest::newRow("fifth taken unchecked") << QList<qint64>{1, 1, 1, 1, 1} << qint64(1) << 5;
    }
    void randomSkipsRecentAndQueuedItemsThenTakesTheFifth()
    {
        QFETCH(QList<qint64>, answers);
        QFETCH(qint64, taken);
        QFETCH(int, requests);
        ScriptedApi api;
        for (qint64 id : {1, 2, 3, 4, 5})
            api.queueRandom(ScriptedApi::makeItem(id));
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        // The held call counts from the moment it is made.
        const int before = api.randomCalls;
        // Without the hold, the leftover answer 5 would fill the free place inside advance() and
        // the row's own answers would never be asked for.
        api.hold = true;
        deck.advance(); // moves past 1; the refill asks once more
        // This does not answer the parked call; it lets the requests that follow it be answered at
        // once.
        api.hold = false;
        QCOMPARE(ids(deck.cards()), (QList<qint64>{2, 3, 4}));
        // The fifth of the first fill's answers is still queued: drop it.
        api.randomQueue.clear();
        for (qint64 id : answers)
            api.queueRandom(ScriptedApi::makeItem(id));
        api.releaseAll();
        QCOMPARE(ids(deck.cards()), (QList<qint64>{2, 3, 4, taken}));
        // The count includes the parked call, so an answer accepted at once makes 1.
        QCOMPARE(api.randomCalls - before, requests);
    }

    void recentMemoryHoldsThirtyIds()
    {
        ScriptedApi api;
        countRandoms(api);
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        // The fill draws 1 to 4 and each of the 31 moves draws one more, so 35 ids are used and
        // the last four are left.
        for (int i = 0; i < 31; ++i)
            deck.advance(); // moves past 1..31
        QCOMPARE(ids(deck.cards()), (QList<qint64>{32, 33, 34, 35}));

        // The counter has to go, so that the ids queued below decide what each refill is offered.
        api.onRandom = nullptr;
        // Moving past 32 leaves 3..32 remembered: 1 is forgotten, 10 is not.
        api.queueRandom(ScriptedApi::makeItem(1));
        deck.advance();
        QCOMPARE(ids(deck.cards()), (QList<qint64>{33, 34, 35, 1}));
        // Moving past 33 leaves 4 to 33 remembered, so 10 is refused and the same refill goes on
        // to 36.
        api.queueRandom(ScriptedApi::makeItem(10));
        api.queueRandom(ScriptedApi::makeItem(36));
        deck.advance();
        QCOMPARE(ids(deck.cards()), (QList<qint64>{34, 35, 1, 36}));
    }

    void newestPagesToTheEndAndStops()
    {
        ScriptedApi api;
        listing(api, 23, 23);
        DeckController deck(&api);
        // The switch starts the refill by itself. A newest page is queued whole, ten cards, where
        // random filling stops at four.
        deck.setMode(DeckMode::Newest);
        QCOMPARE(deck.cards().size(), 10);
        QCOMPARE(deck.current()->id(), 23);
        QCOMPARE(deck.total(), std::optional<qint64>(23));

        QList<qint64> seen;
        // Walks the whole deck. A page fetched twice, skipped or queued out of order would show up
        // as a repeat, a gap or a wrong order in the ids.
        while (deck.current()) {
            seen.append(deck.current()->id());
            deck.advance();
        }
        QList<qint64> expected;
        for (qint64 id = 23; id >= 1; --id)
            expected.append(id);
        QCOMPARE(seen, expected);
        // 23 items at 10 a page take three requests, the last one bringing 3.
        QCOMPARE(api.listCalls, (QList<ScriptedApi::ListCall>{{1, 10}, {2, 10}, {3, 10}}));
        QCOMPARE(api.randomCalls, 0);
        QCOMPARE(deck.error(), std::nullopt);
        QCOMPARE(deck.loading(), false);

        // The deck is empty by now; neither moving on nor an explicit fill may start again from
        // page 1.
        deck.advance();
        QCoro::waitFor(deck.fill());
        QCOMPARE(api.listCalls.size(), 3); // the listing does not wrap around
    }

    void emptyNewestPageEndsTheRefill()
    {
        ScriptedApi api;
        // The page claims that more follows but brings nothing. The refill must stop on the empty
        // page itself, or it could go on asking.
        api.queueList(ScriptedApi::makePage({}, true));
        DeckController deck(&api);
        deck.setMode(DeckMode::Newest);
        QCOMPARE(api.listCalls.size(), 1);
        QVERIFY(!deck.current());
        QVERIFY(!deck.loading());
        QCOMPARE(deck.error(), std::nullopt);
    }

    void modeSwitchDropsTheBatchInFlight_data()
    {
        // The modes as numbers, applied in turn while a request is parked: 1 is newest, 0 random.
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<int>("listRequests");
        QTest::newRow("to newest")
            << QList<int>{1} << QList<qint64>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1} << 1;
        // The mode ends as it began, yet the old batch must still be dropped. Comparing the mode
        // before and after the request would not be enough to notice the switch.
        QTest::newRow("to newest and back")
            << QList<int>{1, 0} << QList<qint64>{50, 51, 52, 53} << 0;
    }
    void modeSwitchDropsTheBatchInFlight()
    {
        QFETCH(QList<int>, switches);
        QFETCH(QList<qint64>, expected);
        QFETCH(int, listRequests);
        ScriptedApi api;
        listing(api, 10);
        DeckController deck(&api);
        api.hold = true;
        QCoro::Task<void> refill = deck.fill();
        QCOMPARE(api.heldCount(), 1);
        for (int mode : switches)
            deck.setMode(DeckMode(mode));
        QCOMPARE(api.heldCount(), 1); // no second refill while one runs
        api.hold = false;
        // 99 answers the parked request, which was made before the switch, so it belongs to no
        // row's expected cards.
        api.queueRandom(ScriptedApi::makeItem(99));
        for (qint64 id : {50, 51, 52, 53})
            api.queueRandom(ScriptedApi::makeItem(id));
        api.releaseAll();
        // The refill that was already running carries on in the new mode, so waiting for this one
        // task covers the cards of the new mode too.
        QCoro::waitFor(refill);
        QCOMPARE(ids(deck.cards()), expected);
        QCOMPARE(api.listCalls.size(), listRequests);
    }

    void failureInFlightForAnOldModeIsDropped()
    {
        ScriptedApi api;
        listing(api, 10);
        DeckController deck(&api);
        api.hold = true;
        QCoro::Task<void> refill = deck.fill();
        deck.setMode(DeckMode::Newest);
        api.hold = false;
        // The parked random request fails after the switch. Its error belongs to the old mode and
        // must not be shown, and the newest page still has to arrive.
        api.queueRandomFailure(serverError());
        api.releaseAll();
        QCoro::waitFor(refill);
        QCOMPARE(deck.error(), std::nullopt);
        QCOMPARE(deck.cards().size(), 10);
    }

    // What a swipe means: to the right the top card lands first in the stash with a
    // tap, to the left it is only passed; both move on to the next card.
    void swipeOutcome_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QList<qint64>>("stashed");
        QTest::addColumn<int>("taps");
        QTest::newRow("keep") << true << QList<qint64>{1} << 1;
        QTest::newRow("skip") << false << QList<qint64>{} << 0;
    }
    void swipeOutcome()
    {
        QFETCH(bool, keep);
        QFETCH(QList<qint64>, stashed);
        QFETCH(int, taps);
        // Declared first, so it is there before the stash and the deck are built and is destroyed
        // after them.
        FakePlatform platform;
        StashStore stash(QStringLiteral("https://quib.test"));
        ScriptedApi api;
        countRandoms(api);
        DeckController deck(&api, &stash);
        QCoro::waitFor(deck.fill());
        QCOMPARE(deck.current()->id(), 1);
        keep ? deck.keep() : deck.skip();
        QList<qint64> inStash;
        for (const StashEntry& entry : stash.entries())
            inStash << entry.item().id();
        QCOMPARE(inStash, stashed);
        QCOMPARE(platform.haptics.count, taps);
        QCOMPARE(deck.current()->id(), 2);
        // Keeps running the event loop until the stored state matches, since the stash need not be
        // written within keep().
        QTRY_COMPARE(platform.settings.stored.stash.has_value(), keep);
    }

    // Each property tells its own change: cards queued behind the top one leave the
    // top card's signal quiet, and a new top card says so once.
    void eachPropertyHasItsOwnSignal()
    {
        ScriptedApi api;
        countRandoms(api);
        // Parking the requests lets the test release one card at a time and look at the signals in
        // between.
        api.hold = true;
        DeckController deck(&api);
        QSignalSpy current(&deck, &DeckController::currentChanged);
        QSignalSpy second(&deck, &DeckController::secondChanged);
        QSignalSpy cards(&deck, &DeckController::cardCountChanged);
        QSignalSpy loading(&deck, &DeckController::loadingChanged);
        QSignalSpy mode(&deck, &DeckController::modeChanged);
        QCoro::Task<void> refill = deck.fill();
        QCOMPARE(loading.size(), 1);
        api.releaseNext(); // card 1: a top card
        QCOMPARE(current.size(), 1);
        QCOMPARE(second.size(), 0);
        api.releaseNext(); // card 2 behind it
        QCOMPARE(current.size(), 1);
        QCOMPARE(second.size(), 1);
        api.hold = false;
        api.releaseAll();
        QCoro::waitFor(refill);
        QCOMPARE(current.size(), 1);
        // One count change for each of the four cards, and two loading changes, at the start and
        // the end of the refill.
        QCOMPARE(cards.size(), 4);
        QCOMPARE(loading.size(), 2);
        QCOMPARE(mode.size(), 0);
        // Card 2 becomes the top card, which makes the second change of current; card 1 made the
        // first.
        deck.skip();
        QCOMPARE(current.size(), 2);
        QCOMPARE(deck.current()->id(), 2);
    }

    void sameModeChangesNothing()
    {
        ScriptedApi api;
        countRandoms(api);
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        // Attached after the fill, so it counts only what the two setMode calls below cause.
        QSignalSpy changed(&deck, &Observable::changed);
        const int calls = int(api.calls.size());
        deck.setMode(DeckMode::Random);
        deck.setMode(DeckMode(7)); // no such order, as QML could pass it
        QCOMPARE(changed.count(), 0);
        QCOMPARE(api.calls.size(), calls);
    }

    void showItemPutsTheItemOnTopOnce()
    {
        ScriptedApi api;
        countRandoms(api);
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        const int requests = api.randomCalls;
        // Card 3 is already queued, so it moves from its place to the top and the deck still has
        // four cards.
        deck.showItem(ScriptedApi::makeItem(3));
        QCOMPARE(ids(deck.cards()), (QList<qint64>{3, 1, 2, 4}));
        // 42 is new, so it is added on top and the deck grows to five, beyond the four that random
        // filling aims for. Nothing is dropped to make room.
        deck.showItem(ScriptedApi::makeItem(42));
        QCOMPARE(ids(deck.cards()), (QList<qint64>{42, 3, 1, 2, 4}));
        QCOMPARE(api.randomCalls, requests); // no refill
    }

    void failureStaysUntilClearedOnPurpose_data()
    {
        QTest::addColumn<QString>("clearBy");
        QTest::newRow("retry") << "retry";
        QTest::newRow("setMode") << "setMode";
        QTest::newRow("showItem") << "showItem";
    }
    void failureStaysUntilClearedOnPurpose()
    {
        QFETCH(QString, clearBy);
        ScriptedApi api;
        // Serves the setMode row, whose switch refills from the newest listing.
        listing(api, 30);
        api.queueRandom(ScriptedApi::makeItem(1));
        api.queueRandom(ScriptedApi::makeItem(2));
        // The third request fails, so the refill stops with two cards and keeps both.
        api.queueRandomFailure(serverError());
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        QCOMPARE(ids(deck.cards()), (QList<qint64>{1, 2}));
        // The deck shows the exception's own text(), so the expected value is built the same way.
        const QString text = ApiException(500, QStringLiteral("Server error (500).")).text();
        QCOMPARE(deck.error(), std::optional<QString>(text));
        QVERIFY(!deck.loading());

        // The queued cards stay usable and a later good refill keeps the failure.
        auto next = std::make_shared<qint64>(100);
        api.onRandom = [next] { return ScriptedApi::makeItem(++*next); };
        // Moving past 1 leaves card 2, and the refill adds 101, 102 and 103.
        deck.advance();
        QCOMPARE(deck.cards().size(), 4);
        QCOMPARE(deck.current()->id(), 2);
        QCOMPARE(deck.error(), std::optional<QString>(text));

        // Each row clears the failure by a different deliberate act of the user. A refill that
        // merely succeeds, as above, is not one.
        if (clearBy == "retry")
            QCoro::waitFor(deck.retryTask());
        else if (clearBy == "setMode")
            deck.setMode(DeckMode::Newest);
        else
            deck.showItem(ScriptedApi::makeItem(7));
        QCOMPARE(deck.error(), std::nullopt);
    }

    void retryDuringARefillClearsAtOnceAndJoinsIt()
    {
        ScriptedApi api;
        // The first request fails, which leaves the deck empty with an error set.
        api.queueRandomFailure(serverError());
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        QVERIFY(deck.error());

        api.hold = true;
        deck.advance(); // empty queue: only notifies and starts a refill
        QCOMPARE(api.heldCount(), 1);
        QCoro::Task<void> retried = deck.retryTask();
        // The retry does not wait for the refill it joins; it clears the error and is finished at
        // once.
        QVERIFY(retried.isReady()); // served by the running refill
        QCOMPARE(deck.error(), std::nullopt);
        // One failed request and one parked one: the retry added none of its own.
        QCOMPARE(api.randomCalls, 2);
        api.hold = false;
        // Set while the request is still parked, so that request gets id 1 and the refill goes on
        // to 4.
        countRandoms(api);
        api.releaseAll();
        QCOMPARE(ids(deck.cards()), (QList<qint64>{1, 2, 3, 4}));
    }

    void refillGivesUpQuietlyWhenNothingNewComes()
    {
        ScriptedApi api;
        api.onRandom = [] { return ScriptedApi::makeItem(1); }; // a one-image service
        DeckController deck(&api);
        QCoro::waitFor(deck.fill());
        QCOMPARE(ids(deck.cards()), (QList<qint64>{1}));
        // The first request gives card 1. After that each batch asks five times, four answers
        // refused and the fifth accepted unchecked, but it is the card already queued and adds
        // nothing. The refill ends after fruitlessBatchLimit such batches.
        QCOMPARE(api.randomCalls, 1 + DeckController::fruitlessBatchLimit * 5);
        QVERIFY(!deck.loading());
        QCOMPARE(deck.error(), std::nullopt);
    }

    void releaseMidRefillEndsWithoutEffect_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("released") << false;
        QTest::newRow("released and deleted") << true;
    }
    void releaseMidRefillEndsWithoutEffect()
    {
        QFETCH(bool, destroy);
        ScriptedApi api;
        api.hold = true;
        // On the heap, so that one row can delete the deck while its coroutines are still waiting
        // for answers.
        auto* deck = new DeckController(&api);
        QPointer<DeckController> alive(deck);
        api.queueList(ScriptedApi::makePage({5}, true, 9));
        // The task is held by the test, not by the deck, so it can still be waited for once the
        // deck is gone.
        QCoro::Task<void> started = deck->start();
        QCOMPARE(api.heldCount(), 2); // the total and the first random item
        deck->release();
        QSignalSpy changed(deck, &Observable::changed); // listeners joining after release
        if (destroy) delete deck;
        api.hold = false;
        countRandoms(api);
        api.releaseAll();
        // Must finish in both rows: a released or deleted deck may not leave its start() hanging.
        QCoro::waitFor(started);
        QCOMPARE(api.randomCalls, 1); // the refill did not go on
        if (!destroy) {
            QVERIFY(alive);
            QCOMPARE(changed.count(), 0);
            QVERIFY(deck->cards().isEmpty());
            // The total of 9 did arrive, but after the release, so it is not taken over.
            QCOMPARE(deck->total(), std::nullopt);
            delete deck;
        }
    }
};

// Runs on a QCoreApplication, so no display is needed while waits and timers still have an event
// loop.
QTEST_GUILESS_MAIN(TestDeckController)
#include "tst_deck_controller.moc"
