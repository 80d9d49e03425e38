#include "quib_view_fixture.h"
#include "scripted_api.h"
#include "state/log_controller.h"

#include <QAccessible>
#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <limits>

// The log tab in the real root view, over a scripted service of `total` images.
class TestLogScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    ScriptedApi* _api = nullptr;
    QQuickItem* _grid = nullptr;

    void start(int total, int failPage = 0)
    {
        _api = new ScriptedApi;
        _api->onList = [total, failPage, this](int page, int perPage) {
            if (page == failPage) {
                _failedOnce = true;
                throw std::runtime_error("scripted failure");
            }
            QList<qint64> ids;
            for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
                ids.append(total - i);
            return ScriptedApi::makePage(ids, page * perPage < total, total);
        };
        _fixture = std::make_unique<QuibViewFixture>(_api);
        _fixture->showTab(3, "logScreen");
        _grid = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("logGrid")));
        QVERIFY(_grid);
    }
    bool _failedOnce = false;

    LogController* log() { return _fixture->app().log(); }
    // A tab bar button (made by a repeater, so found among the visual children).
    QQuickItem* tabButton(const QString& name)
    {
        auto* bar = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("tabBar")));
        const QList<QQuickItem*> row =
            bar ? bar->findChild<QQuickItem*>(QStringLiteral("row"))->childItems()
                : QList<QQuickItem*>{};
        for (QQuickItem* button : row)
            if (button->objectName() == name) return button;
        return nullptr;
    }
    QList<int> pagesAsked()
    {
        QList<int> pages;
        for (const auto& call : std::as_const(_api->listCalls))
            pages.append(call.page);
        return pages;
    }
    bool shown(const char* name)
    {
        auto* item = qobject_cast<QQuickItem*>(_fixture->find(QLatin1String(name)));
        return item && item->isVisible();
    }
    void scrollToEnd()
    {
        // A layout queued by the last change runs first, so the end is the real one.
        QTest::qWait(0);
        const double end =
            std::max(0.0, _grid->property("contentHeight").toDouble() - _grid->height());
        // Nudged first so the move is seen even when the end has not moved.
        _grid->setProperty("contentY", end - 1);
        _grid->setProperty("contentY", end);
        QTest::qWait(10);
    }

private slots:
    void cleanup()
    {
        _fixture.reset();
        _failedOnce = false;
    }

    void firstPageAtStartAndOneRequestPerPage()
    {
        start(1234);
        QTRY_COMPARE(pagesAsked(), QList<int>{1});
        QTRY_VERIFY(_grid->isVisible());
        QCOMPARE(_fixture->find(QStringLiteral("logTotal"))->property("text").toString(),
                 QStringLiteral("1234 IMAGES · NEWEST FIRST"));

        // While page 2 is loading, further scrolling asks for nothing more.
        _api->hold = true;
        scrollToEnd();
        QTRY_COMPARE(pagesAsked(), (QList<int>{1, 2}));
        QTRY_VERIFY(shown("tailSpinner"));
        _grid->setProperty("contentY", _grid->property("contentY").toDouble() - 30);
        scrollToEnd();
        QCOMPARE(pagesAsked(), (QList<int>{1, 2}));
        _api->hold = false;
        _api->releaseAll();
        QTRY_COMPARE(log()->items().size(), 60);
    }

    void endMarkAfterTheLastPage()
    {
        start(45);
        QTRY_COMPARE(log()->items().size(), 30);
        scrollToEnd();
        QTRY_COMPARE(log()->items().size(), 45);
        // Pictures still arriving grow the grid, so keep following its end.
        QTRY_VERIFY_WITH_TIMEOUT((scrollToEnd(), shown("tailEnd")), 15000);
        QVERIFY(!shown("tailSpinner"));
        scrollToEnd();
        QCOMPARE(pagesAsked(), (QList<int>{1, 2}));
    }

    void retryInTheTailKeepsTilesAndAsksTheSamePage()
    {
        start(300, 2);
        QTRY_COMPARE(log()->items().size(), 30);
        scrollToEnd();
        QTRY_VERIFY(log()->hasError());
        QTRY_VERIFY(shown("tailRetry"));
        QCOMPARE(log()->items().size(), 30);
        QVERIFY(_grid->isVisible());
        const int asked = int(_api->listCalls.size());
        scrollToEnd();
        auto* retry = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("tailRetry")));
        _fixture->click(retry);
        QTRY_VERIFY(_api->listCalls.size() > asked);
        QCOMPARE(_api->listCalls.last().page, 2);
    }

    void failedFirstPageAndRefresh()
    {
        start(90, 1);
        QTRY_VERIFY(shown("emptyFailure"));
        QVERIFY(shown("emptyRetry"));
        QVERIFY(!_grid->isVisible());

        // A refresh empties the grid at once; the spinner stays until page 1 is back.
        _api->onList = [](int page, int) {
            return ScriptedApi::makePage({3 * page, 2 * page, page}, false, 3);
        };
        _api->hold = true;
        log()->refresh();
        QTRY_VERIFY(shown("emptySpinner"));
        QVERIFY(!shown("emptyFailure"));
        QVERIFY(!_grid->isVisible());
        _api->hold = false;
        _api->releaseAll();
        QTRY_VERIFY(_grid->isVisible());
        QCOMPARE(log()->items().size(), 3);
    }

    // Pulling the grid down from its top past the threshold shows the whole accent ring
    // and refreshes once on release; a short pull shows part of it and does nothing.
    void pullToRefresh_data()
    {
        QTest::addColumn<int>("pull");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("short pull") << 60 << false;
        QTest::newRow("past the threshold") << 260 << true;
    }
    void pullToRefresh()
    {
        QFETCH(int, pull);
        QFETCH(bool, refreshes);
        start(90);
        QTRY_COMPARE(log()->items().size(), 30);
        QTRY_VERIFY(_grid->isVisible());
        auto* ring = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("pullRing")));
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());
        QQuickItem* spinner = nullptr;
        for (QQuickItem* child : ring->childItems()) {
            if (child->property("strokeWidth").isValid()) spinner = child;
        }
        QVERIFY(spinner);
        QCOMPARE(spinner->property("color").value<QColor>(), QColor(0xFFC6FF00));
        QCOMPARE(spinner->property("strokeWidth").toDouble(), 2.5);

        _api->hold = true;
        QQuickWindow* window = &_fixture->view();
        const QPoint from = _grid->mapToScene(QPointF(_grid->width() / 2, 40)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int dy = 5; dy <= pull; dy += 5)
            QTest::mouseMove(window, from + QPoint(0, dy), 5);
        QTRY_VERIFY(ring->isVisible());
        QCOMPARE(ring->property("progress").toDouble() >= 1.0, refreshes);
        QVERIFY(ring->property("progress").toDouble() > 0);
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, pull), 5);

        if (refreshes) {
            // The log empties at once: the grid and its ring give way to the spinner.
            QTRY_COMPARE(pagesAsked(), (QList<int>{1, 1}));
            QTRY_VERIFY(shown("emptySpinner"));
            QVERIFY(!_grid->isVisible());
            QVERIFY(!ring->isVisible());
            _api->hold = false;
            _api->releaseAll();
            QTRY_VERIFY(_grid->isVisible());
            QCOMPARE(log()->items().size(), 30);
        } else {
            QTRY_VERIFY(!ring->isVisible());
            QCOMPARE(log()->items().size(), 30);
        }
        QTest::qWait(200);
        QCOMPARE(pagesAsked(), refreshes ? (QList<int>{1, 1}) : QList<int>{1});
    }

    // The longest ids there are give way to the label beside them.
    void aLongIdIsCutBeforeTheLabel()
    {
        start(0);
        _api->onList = [](int, int) {
            const qint64 id = std::numeric_limits<qint64>::max();
            const QString n = QString::number(id);
            ItemPage page;
            const QString picture = "https://img.test/p/" + n + ".webp";
            page.items.append(
                Item(id, picture, picture, "https://img.test/i/" + n, "![QUIB](x)", std::nullopt));
            page.total = 1;
            return page;
        };
        log()->refresh();
        QQuickItem* id = nullptr;
        QTRY_VERIFY((id = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("tileId")))));
        auto* label = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("tileLabel")));
        QVERIFY(label);
        QVERIFY(!label->property("text").toString().isEmpty());
        QVERIFY(id->property("truncated").toBool());
        const QRectF idBox =
            id->mapRectToScene(QRectF(0, 0, id->property("contentWidth").toDouble(), id->height()));
        const QRectF labelBox = label->mapRectToScene(
            QRectF(0, 0, label->property("contentWidth").toDouble(), label->height()));
        QVERIFY2(idBox.right() <= labelBox.left(),
                 qPrintable(QStringLiteral("id ends at %1, label starts at %2")
                                .arg(idBox.right())
                                .arg(labelBox.left())));
    }

    // The log keeps its place: through another tab and back (LOG → STASH → LOG,
    // clicked in the tab bar), and under an item screen opened from a tile there and
    // closed again. Only a refresh takes it back to the top.
    void theLogKeepsItsPlace()
    {
        start(300);
        QTRY_COMPARE(log()->items().size(), 30);
        QTest::qWait(0);
        const double place =
            std::min(900.0, _grid->property("contentHeight").toDouble() - _grid->height() - 1);
        QVERIFY2(place > 200, qPrintable(QString::number(place)));
        _grid->setProperty("contentY", place);
        QTest::qWait(20);
        auto contentY = [this] { return _grid->property("contentY").toDouble(); };

        _fixture->click(tabButton(QStringLiteral("tabSTASH")));
        QTRY_COMPARE(_fixture->app().tab(), 1);
        QTRY_VERIFY(!_grid->isVisible());
        _fixture->click(tabButton(QStringLiteral("tabLOG")));
        QTRY_COMPARE(_fixture->app().tab(), 3);
        QTRY_VERIFY(_grid->isVisible());
        QCOMPARE(contentY(), place);

        // A tile in view, clicked open; Escape closes the item screen.
        QQuickItem* tile = nullptr;
        for (QQuickItem* t : _fixture->findItems(QStringLiteral("logTile"))) {
            const QPointF centre = t->mapToItem(_grid, QPointF(t->width() / 2, t->height() / 2));
            if (t->isVisible() && centre.y() > 0 && centre.y() < _grid->height()) tile = t;
        }
        QVERIFY(tile);
        _fixture->click(tile);
        QPointer<QObject> itemScreen;
        QTRY_VERIFY((itemScreen = _fixture->find(QStringLiteral("itemScreen"))));
        QTRY_VERIFY(!_grid->isVisible());
        QTest::keyClick(&_fixture->view(), Qt::Key_Escape);
        QTRY_VERIFY(itemScreen.isNull());
        QTRY_VERIFY(_grid->isVisible());
        QCOMPARE(contentY(), place);

        log()->refresh();
        QTRY_COMPARE(contentY(), 0.0);
    }

    // Items with neither a format nor a date: the name a screen reader gets ends
    // with the number, not with a dangling separator.
    void tileNamesEndWithTheNumberWhenThereIsNoLabel()
    {
        start(2);
        QList<QQuickItem*> tiles;
        QTRY_COMPARE((tiles = _fixture->findItems(QStringLiteral("logTile"))).size(), 2);
        QStringList names;
        for (QQuickItem* tile : std::as_const(tiles)) {
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(tile);
            QVERIFY(spoken);
            names << spoken->text(QAccessible::Name);
        }
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("QUIB 1"), QStringLiteral("QUIB 2")}));
    }

    // A tile that scrolls away is handed the row of one that scrolls in: at every
    // stop, down and back up, each tile shows its own row's number where that row
    // lies, no two overlap, and a tile the keyboard is on keeps its row (it is not
    // handed on; it goes with its row as before).
    void tilesHandedOnShowTheirOwnRows()
    {
        const int total = 300;
        start(total);
        QTRY_COMPARE(log()->items().size(), 30);
        while (log()->items().size() < total)
            QCoro::waitFor(log()->loadMoreTask());
        QTest::qWait(0);
        const auto liveTiles = [this] {
            QList<QQuickItem*> tiles;
            for (QQuickItem* tile : _fixture->findItems(QStringLiteral("logTile")))
                if (tile->isVisible() && tile->parentItem()) tiles << tile;
            return tiles;
        };
        const auto check = [&](double y) {
            _grid->setProperty("contentY", y);
            QCoreApplication::processEvents();
            // Tiles let go are deleted with the next turn of the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QList<QRectF> places;
            for (QQuickItem* tile : liveTiles()) {
                const int row = tile->property("index").toInt();
                auto* number = tile->findChild<QQuickItem*>(QStringLiteral("tileId"));
                QVERIFY(number);
                QCOMPARE(number->property("text").toString(),
                         QStringLiteral("#%1").arg(total - row));
                QVariant cell;
                QMetaObject::invokeMethod(_grid, "cellAt", Q_RETURN_ARG(QVariant, cell),
                                          Q_ARG(QVariant, row));
                QCOMPARE(cell.value<QQuickItem*>(), tile);
                const QRectF place(tile->position(), tile->size());
                for (const QRectF& other : std::as_const(places))
                    QVERIFY2(!place.intersects(other), qPrintable(QString::number(row)));
                places << place;
            }
        };
        const double step = _grid->height() / 2;
        const double end = _grid->property("contentHeight").toDouble() - _grid->height();
        for (double y = 0; y < std::min(end, 12 * step); y += step)
            check(y);
        for (double y = 12 * step; y >= 0; y -= step)
            check(y);

        _grid->setProperty("contentY", 0);
        QCoreApplication::processEvents();
        QVariant first;
        QMetaObject::invokeMethod(_grid, "cellAt", Q_RETURN_ARG(QVariant, first),
                                  Q_ARG(QVariant, 0));
        QPointer<QQuickItem> focused = first.value<QQuickItem*>();
        QVERIFY(focused);
        focused->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasActiveFocus());
        for (double y = step; y <= 6 * step; y += step)
            check(y);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int row = focused ? focused->property("index").toInt() : 0;
        QCOMPARE(row, 0);
    }

    // However long the log, only the cells near the viewport exist.
    void liveCellsStayBoundedOverThousandsOfItems()
    {
        start(3000);
        QTRY_COMPARE(log()->items().size(), 30);
        while (log()->items().size() < 3000) {
            const qsizetype before = log()->items().size();
            QCoro::waitFor(log()->loadMoreTask());
            QVERIFY2(log()->items().size() > before, "a page did not arrive");
        }
        QTest::qWait(50);
        const double end = _grid->property("contentHeight").toDouble() - _grid->height();
        int most = 0;
        // Jumps of a few screens, top to bottom and back to the top.
        QList<double> stops;
        for (double y = 0; y < end; y += _grid->height() * 3)
            stops << y;
        stops << end << end / 2 << 0;
        for (double y : std::as_const(stops)) {
            _grid->setProperty("contentY", y);
            QCoreApplication::processEvents();
            most = std::max(most, _grid->property("liveCells").toInt());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(most > 0);
        QVERIFY2(most <= 60, qPrintable(QString::number(most)));
        QVERIFY(_grid->findChildren<QQuickItem*>(QStringLiteral("logTile")).size() <= 80);
    }
};

QTEST_MAIN(TestLogScreen)
#include "tst_log_screen.moc"
