#include "fake_platform.h"
#include "models/feed_pages_model.h"
#include "models/item_list_model.h"
#include "scripted_api.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QtTest>

namespace {
QList<qint64> rowIds(const QAbstractItemModel& model)
{
    QList<qint64> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.data(model.index(row, 0), Qt::UserRole + 1).value<Item>().id();
    return ids;
}

// A log of `count` items, newest (highest id) first, `perPage` to a page.
void listing(ScriptedApi& api, int count)
{
    api.onList = [count](int page, int perPage) {
        QList<qint64> ids;
        for (int i = (page - 1) * perPage; i < qMin(count, page * perPage); ++i)
            ids << count - i;
        return ScriptedApi::makePage(ids, page * perPage < count);
    };
}
} // namespace

// The list models under Qt's model checker, driven the way the app drives them.
class TestItemModels : public QObject {
    Q_OBJECT
private slots:
    // The log's rows: appended page by page, emptied by a refresh; the grid asks for
    // the next page through the model until the last one came.
    void logRowsPageThroughTheModel()
    {
        ScriptedApi api;
        api.hold = true;
        listing(api, 45);
        LogController log(&api);
        ItemListModel* model = log.model();
        QVERIFY(model->canFetchMore({}));
        // The checker, like any view, asks for the first page itself.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        api.hold = false;
        api.releaseAll();
        QCOMPARE(model->rowCount(), 30);
        QCOMPARE(model->data(model->index(0, 0), ItemListModel::CopiedAtRole), QVariant());
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        QTRY_COMPARE(model->rowCount(), 45);
        QCOMPARE(rowIds(*model).first(), 45);
        QCOMPARE(rowIds(*model).last(), 1);
        QVERIFY(!model->canFetchMore({}));
        model->fetchMore({});
        QTest::qWait(20);
        QCOMPARE(api.listCalls.size(), 2);

        QCoro::waitFor(log.refreshTask());
        QCOMPARE(model->rowCount(), 30);
        QCOMPARE(log.items(), model->items());
    }

    // The pager asks for the next page only from the third-last loaded row on, and
    // never after the last page.
    void nextPageNearTheLastRow_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("pagesAsked");
        QTest::newRow("four rows before the end") << 45 << 26 << 1;
        QTest::newRow("three rows before the end") << 45 << 27 << 2;
        QTest::newRow("the last row") << 45 << 29 << 2;
        QTest::newRow("the last row of a complete log") << 30 << 29 << 1;
    }
    void nextPageNearTheLastRow()
    {
        QFETCH(int, items);
        QFETCH(int, row);
        QFETCH(int, pagesAsked);
        ScriptedApi api;
        listing(api, items);
        LogController log(&api);
        QCoro::waitFor(log.loadMoreTask());
        QCOMPARE(log.count(), 30);
        log.loadMoreNear(row);
        QTRY_COMPARE(api.listCalls.size(), pagesAsked);
        QTest::qWait(20);
        QCOMPARE(api.listCalls.size(), pagesAsked);
    }

    // The stash's rows follow every change, newest first, with their copy times; the
    // stash never pages.
    void stashRowsFollowTheStore()
    {
        FakePlatform platform;
        StashStore stash(QStringLiteral("https://quib.test"));
        ItemListModel* model = stash.model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (qint64 id : {1, 2, 3})
            QCoro::waitFor(stash.addTask(ScriptedApi::makeItem(id)));
        QCOMPARE(rowIds(*model), (QList<qint64>{3, 2, 1}));
        QVERIFY(
            model->data(model->index(0, 0), ItemListModel::CopiedAtRole).toDateTime().isValid());
        QCoro::waitFor(stash.remove(ScriptedApi::makeItem(2)));
        QCOMPARE(rowIds(*model), (QList<qint64>{3, 1}));
        QVERIFY(!model->canFetchMore({}));
        QCoro::waitFor(stash.clearTask());
        QCOMPARE(model->rowCount(), 0);
    }

    // The pager's rows only come and go at the end; a drop in the middle shows as the
    // rows after it standing for the next items.
    void pagesChangeOnlyAtTheEnd()
    {
        FakePlatform platform;
        StashStore stash(QStringLiteral("https://quib.test"));
        for (qint64 id : {1, 2, 3})
            QCoro::waitFor(stash.addTask(ScriptedApi::makeItem(id)));
        FeedPagesModel pages;
        QAbstractItemModelTester tester(&pages,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        pages.setRows(stash.model());
        QCOMPARE(rowIds(pages), (QList<qint64>{3, 2, 1}));

        QSignalSpy removed(&pages, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&pages, &QAbstractItemModel::dataChanged);
        QCoro::waitFor(stash.remove(ScriptedApi::makeItem(3)));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 2); // the last row went
        QVERIFY(!changed.isEmpty());
        QCOMPARE(rowIds(pages), (QList<qint64>{2, 1}));

        QCoro::waitFor(stash.addTask(ScriptedApi::makeItem(9)));
        QCOMPARE(rowIds(pages), (QList<qint64>{9, 2, 1}));
        pages.setRows(nullptr);
        QCOMPARE(pages.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestItemModels)
#include "tst_item_models.moc"
