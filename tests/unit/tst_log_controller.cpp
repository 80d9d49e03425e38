/*
 * Drives LogController through paging, refresh, failure and release, with the order and timing of
 * replies under the test's control. The scripted cases queue replies on a ScriptedApi, start a
 * load or a refresh, then compare ids, flags and the page numbers asked for. Holding the api keeps
 * a request outstanding, so the state between request and reply can be read before the reply is
 * released. One case uses a real QuibApi against a loopback server instead. Every case builds its
 * own api before its controller, because the controller keeps working through that pointer.
 */
#include "api/api_exception.h"
#include "api/quib_api.h"
#include "loopback_server.h"
#include "scripted_api.h"
#include "state/log_controller.h"

#include <QUrlQuery>

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
QList<qint64> ids(const QList<Item>& items)
{
    QList<qint64> out;
    for (const Item& item : items)
        out.append(item.id());
    return out;
}

// Reads the ids row by row through the model, so a test can check that what a view would get
// agrees with the controller's own item list.
QList<qint64> modelIds(ItemListModel* model)
{
    QList<qint64> out;
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->itemAt(row).id());
    return out;
}

// Wraps the failure without throwing it here, so it can be queued and surface later as the answer
// to a list request.
std::exception_ptr timeout()
{
    return std::make_exception_ptr(TimeoutFailure(QStringLiteral("GET /api/list")));
}

// What a listener sees each time it is called.
struct Seen {
    bool loading;
    bool isEmpty;
    bool hasError;
};
} // namespace

class TestLogController : public QObject {
    Q_OBJECT
private slots:
    void pagesAppendInOrder_data()
    {
        // The first three columns run in parallel: entry i of each describes the same reply, so
        // they must have equal lengths. The loads column counts calls to loadMoreTask and may
        // exceed the number of pages, which shows that a finished log sends no further request.
        QTest::addColumn<QList<QList<qint64>>>("pages");
        QTest::addColumn<QList<bool>>("more");
        QTest::addColumn<QList<qint64>>("totals"); // -1: the page carries none
        QTest::addColumn<int>("loads");
        QTest::addColumn<QList<qint64>>("items");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<qint64>("total"); // -1: none

        // Three loads but two requests: page 2 says there is no more, so the third load returns
        // without asking.
        QTest::newRow("two pages, the last says no more")
            << QList<QList<qint64>>{{9, 8, 7}, {6, 5}} << QList<bool>{true, false}
            << QList<qint64>{9, 9} << 3 << QList<qint64>{9, 8, 7, 6, 5} << false << QList<int>{1, 2}
            << qint64(9);
        // Id 8 comes on both pages and 7 twice within the second, so repeats are dropped against
        // the log and inside one page: 3 + 4 items received, 5 kept.
        QTest::newRow("an item pushed down to the next page stays first and once")
            << QList<QList<qint64>>{{10, 9, 8}, {8, 7, 7, 6}} << QList<bool>{true, true}
            << QList<qint64>{-1, -1} << 2 << QList<qint64>{10, 9, 8, 7, 6} << true
            << QList<int>{1, 2} << qint64(-1);
        // The empty second page outweighs its own claim of more; without that, loads three and
        // four would go on asking for page after page.
        QTest::newRow("empty page ends the log although more is said")
            << QList<QList<qint64>>{{3, 2, 1}, {}} << QList<bool>{true, true}
            << QList<qint64>{-1, -1} << 4 << QList<qint64>{3, 2, 1} << false << QList<int>{1, 2}
            << qint64(-1);
        // Page 2 holds nothing new, yet the next request is for page 3. Staying on page 2 would
        // fetch the same repeats for ever. Id 0 counts as an ordinary item.
        QTest::newRow("page of repeats adds nothing but advances")
            << QList<QList<qint64>>{{3, 2, 1}, {3, 2}, {0}} << QList<bool>{true, true, false}
            << QList<qint64>{-1, -1, -1} << 3 << QList<qint64>{3, 2, 1, 0} << false
            << QList<int>{1, 2, 3} << qint64(-1);
        QTest::newRow("total kept when a page has none, replaced when it has one")
            << QList<QList<qint64>>{{5}, {4}, {3}} << QList<bool>{true, true, true}
            << QList<qint64>{40, -1, 41} << 3 << QList<qint64>{5, 4, 3} << true
            << QList<int>{1, 2, 3} << qint64(41);
        QTest::newRow("total kept when the page has none")
            << QList<QList<qint64>>{{5}, {4}} << QList<bool>{true, true} << QList<qint64>{40, -1}
            << 2 << QList<qint64>{5, 4} << true << QList<int>{1, 2} << qint64(40);
    }
    void pagesAppendInOrder()
    {
        QFETCH(QList<QList<qint64>>, pages);
        QFETCH(QList<bool>, more);
        QFETCH(QList<qint64>, totals);
        QFETCH(int, loads);
        QFETCH(QList<qint64>, items);
        QFETCH(bool, hasMore);
        QFETCH(QList<int>, asked);
        QFETCH(qint64, total);
        ScriptedApi api;
        for (int i = 0; i < pages.size(); ++i) {
            api.queueList(ScriptedApi::makePage(pages[i], more[i],
                                                totals[i] < 0 ? std::nullopt
                                                              : std::optional<qint64>(totals[i])));
        }
        LogController log(&api);
        // Each load is awaited before the next starts, since a load begun while another is
        // outstanding would be turned away and the count of requests would fall short.
        for (int i = 0; i < loads; ++i)
            QCoro::waitFor(log.loadMoreTask());

        QList<int> askedPages;
        for (const auto& call : api.listCalls) {
            QCOMPARE(call.perPage, 30);
            askedPages.append(call.page);
        }
        QCOMPARE(askedPages, asked);
        QCOMPARE(ids(log.items()), items);
        QCOMPARE(modelIds(log.model()), items);
        QCOMPARE(log.hasMore(), hasMore);
        QCOMPARE(log.total(), total < 0 ? std::nullopt : std::optional<qint64>(total));
        QVERIFY(!log.loading());
        QCOMPARE(log.error(), std::nullopt);
    }

    void listenersCalledTwicePerAcceptedLoad()
    {
        ScriptedApi api;
        api.hold = true;
        LogController log(&api);
        QList<Seen> seen;
        connect(&log, &Observable::changed, this, [&] {
            seen.append({log.loading(), log.isEmpty(), log.hasError()});
        });

        // The call runs up to the held request before it returns, so the first notification is
        // already recorded here, with loading set and no item yet.
        QCoro::Task<void> first = log.loadMoreTask();
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].loading && seen[0].isEmpty);
        QCoro::waitFor(log.loadMoreTask()); // turned away while the first is outstanding
        QCOMPARE(seen.size(), 1);
        QCOMPARE(api.listCalls.size(), 1);

        // The reply is queued while the request is held and must be in place before the release,
        // which hands it over.
        api.queueList(ScriptedApi::makePage({1}, false));
        api.releaseAll();
        QCoro::waitFor(first);
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[1].loading && !seen[1].isEmpty);

        QCoro::waitFor(log.loadMoreTask()); // the log is complete
        QCOMPARE(seen.size(), 2);
        QCOMPARE(api.listCalls.size(), 1);
    }

    void failedPageKeepsTheLogAndIsAskedAgain()
    {
        ScriptedApi api;
        api.queueList(ScriptedApi::makePage({3, 2}, true, 7));
        // The failure sits between two good pages. Awaiting the second load still returns
        // normally: the error is reported through hasError, not thrown to the caller.
        api.queueListFailure(timeout());
        api.queueList(ScriptedApi::makePage({1}, false));
        LogController log(&api);
        QCoro::waitFor(log.loadMoreTask());
        QCoro::waitFor(log.loadMoreTask());

        QCOMPARE(ids(log.items()), (QList<qint64>{3, 2}));
        QVERIFY(log.hasMore());
        QVERIFY(log.hasError());
        QCOMPARE(log.total(), std::optional<qint64>(7));
        QVERIFY(!log.loading());

        // Held so that the moment between the start of the retry and its reply can be observed;
        // otherwise a cleared error could not be told from a successful load.
        api.hold = true;
        QCoro::Task<void> retry = log.loadMoreTask();
        QVERIFY(!log.hasError()); // cleared when the retry starts
        api.releaseAll();
        QCoro::waitFor(retry);
        // The failed request did not advance the page: the three calls ask for pages 1, 2 and 2.
        QCOMPARE(api.listCalls.last().page, 2);
        QCOMPARE(api.listCalls.size(), 3);
        QCOMPARE(ids(log.items()), (QList<qint64>{3, 2, 1}));
        QVERIFY(!log.hasError());
    }

    void refreshEmptiesAtOnceAndKeepsTheTotal()
    {
        ScriptedApi api;
        // The log is complete after this page, so the refresh below also shows that a finished log
        // can start over.
        api.queueList(ScriptedApi::makePage({3, 2, 1}, false, 3));
        LogController log(&api);
        QCoro::waitFor(log.loadMoreTask());
        QVERIFY(!log.hasMore());

        api.hold = true;
        QList<Seen> seen;
        connect(&log, &Observable::changed, this, [&] {
            seen.append({log.loading(), log.isEmpty(), log.hasError()});
        });
        QCoro::Task<void> refreshed = log.refreshTask();
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen[0].isEmpty); // before the new first page arrives
        QVERIFY(log.isEmpty());
        QCOMPARE(log.model()->rowCount(), 0);
        QCOMPARE(log.total(), std::optional<qint64>(3));
        QCOMPARE(api.listCalls.last().page, 1);

        // Four items arrive without a total, and the expected total stays 3: it is what the
        // service last reported, not a count of the items held.
        api.queueList(ScriptedApi::makePage({4, 3, 2, 1}, true));
        api.releaseAll();
        QCoro::waitFor(refreshed);
        QCOMPARE(ids(log.items()), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(modelIds(log.model()), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(log.total(), std::optional<qint64>(3)); // no new total reported
        QVERIFY(log.hasMore());
    }

    void stalePageNeverLandsInTheRefreshedLog_data()
    {
        QTest::addColumn<bool>("staleFails");
        QTest::newRow("stale page") << false;
        QTest::newRow("stale failure") << true;
    }
    void stalePageNeverLandsInTheRefreshedLog()
    {
        QFETCH(bool, staleFails);
        ScriptedApi api;
        api.queueList(ScriptedApi::makePage({30, 29}, true));
        LogController log(&api);
        QCoro::waitFor(log.loadMoreTask());

        api.hold = true;
        // Order matters: page 2 is requested first and the refresh overtakes it, so the older
        // request is the first one releaseNext lets go.
        QCoro::Task<void> pageTwo = log.loadMoreTask();
        QCoro::Task<void> refreshed = log.refreshTask();
        // The refresh asks for its own first page at once.
        QCOMPARE(api.heldCount(), 2);
        QCOMPARE(api.listCalls.last().page, 1);

        if (staleFails)
            api.queueListFailure(timeout());
        else
            api.queueList(ScriptedApi::makePage({28, 27}, true));
        api.releaseNext();
        QCoro::waitFor(pageTwo);
        // The outdated reply leaves no trace, whether page or failure. Loading must stay true as
        // well, because the refresh is still waiting for its own reply.
        QVERIFY(log.isEmpty());
        QVERIFY(log.loading());
        QVERIFY(!log.hasError());

        api.queueList(ScriptedApi::makePage({31, 30, 29}, true));
        api.releaseNext();
        QCoro::waitFor(refreshed);
        QCOMPARE(ids(log.items()), (QList<qint64>{31, 30, 29}));
        QVERIFY(!log.loading());

        api.hold = false;
        api.queueList(ScriptedApi::makePage({28}, false));
        QCoro::waitFor(log.loadMoreTask());
        // Paging continues from the refreshed first page. Had the outdated page 2 been counted,
        // this request would be for page 3.
        QCOMPARE(api.listCalls.last().page, 2);
        QCOMPARE(ids(log.items()), (QList<qint64>{31, 30, 29, 28}));
    }

    // A real client against a service that pages by a size of its own (50 where 30
    // were asked for): the log holds every item the service sent, without a gap
    // between pages, and one that comes again stays once.
    void servicePagingItsOwnWayLosesNothing()
    {
        LoopbackServer server;
        // Being constexpr, both values can be used inside the handler below although its lambda
        // captures nothing.
        constexpr int newest = 300;
        constexpr int servicePage = 50;
        server.on(
            QStringLiteral("GET"), QStringLiteral("/api/list"),
            [](const LoopbackServer::Request& request) {
                const int page =
                    QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt();
                QByteArray items;
                // The second page repeats the first page's last item, as a page
                // does when something new pushes the list down meanwhile.
                const int first = newest - (page - 1) * servicePage + (page > 1 ? 1 : 0);
                // Page 1 runs from 300 to 251. Page 2 starts at 300 - 50 + 1 = 251 and runs to
                // 201, so it carries 51 items, the first of them a repeat.
                for (int id = first; id > newest - page * servicePage; --id)
                    items += (items.isEmpty() ? "" : ",") + QByteArray("{\"id\":") +
                             QByteArray::number(id) + '}';
                return LoopbackServer::Reply{200, "{\"items\":[" + items + "],\"has_more\":true}"};
            });
        QuibApi api(server.baseUrl());
        LogController log(&api);
        QCoro::waitFor(log.loadMoreTask());
        QCoro::waitFor(log.loadMoreTask());
        QVERIFY(!log.hasError());

        QList<qint64> expected;
        // The two pages together give 300 down to 201: 100 ids, with 251 once.
        for (int id = newest; id > newest - 2 * servicePage; --id)
            expected.append(id);
        QCOMPARE(modelIds(log.model()), expected);
        const auto asked = server.requests();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1).query,
                 QStringLiteral("page=2&per_page=%1").arg(LogController::pageSize));
    }

    void releaseMidPageEndsWithoutEffect_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("released") << false;
        QTest::newRow("released and deleted") << true;
    }
    void releaseMidPageEndsWithoutEffect()
    {
        QFETCH(bool, destroy);
        ScriptedApi api;
        api.hold = true;
        // Allocated by hand because one row deletes the controller while its request is still
        // outstanding.
        auto* log = new LogController(&api);
        log->loadMore();
        QCOMPARE(api.heldCount(), 1);
        log->release();
        // Attached after release, so a notification sent by the load's start is not counted, just
        // what follows the release.
        QSignalSpy changed(log, &Observable::changed);
        if (destroy) delete log;
        api.queueList(ScriptedApi::makePage({1}, true));
        api.releaseAll();
        // Gives work queued by the late reply a chance to run before the checks. In the deleted
        // row nothing is compared: the row passes when the reply arrives without touching the
        // destroyed controller.
        QCoreApplication::processEvents();
        if (!destroy) {
            QCOMPARE(changed.count(), 0);
            QVERIFY(log->isEmpty());
            delete log;
        }
    }
};

// No window is needed here, but an application object is, since awaiting a task and the loopback
// server depend on the event loop.
QTEST_GUILESS_MAIN(TestLogController)
#include "tst_log_controller.moc"
