#include "quib_view_fixture.h"
#include "root/navigator.h"
#include "screens/item_text.h"
#include "scripted_api.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>
#include <ctime>

namespace {
// Log ids count down from 10000 across pages, so every page brings new items.
qint64 logId(int index)
{
    return 10000 - index;
}

Item stashItem(qint64 id)
{
    return ScriptedApi::makeItem(id);
}
} // namespace

// The item screen pushed over the real root view, paging through the log (on a
// scripted service) or through the stash.
class TestItemScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    ScriptedApi* _api = nullptr;

    // The log's first page holds `firstPage` items; later pages hold 30. Every page
    // says whether more follow with `more`.
    void start(int firstPage = 30, bool more = true)
    {
        _api = new ScriptedApi;
        _api->onList = [firstPage, more](int page, int perPage) {
            const int from = page == 1 ? 0 : firstPage + (page - 2) * perPage;
            const int count = page == 1 ? firstPage : perPage;
            QList<qint64> ids;
            for (int i = from; i < from + count; ++i)
                ids << logId(i);
            return ScriptedApi::makePage(ids, more, 5000);
        };
        _fixture = std::make_unique<QuibViewFixture>(_api);
        _fixture->showTab(3, "logScreen");
        QTRY_COMPARE(log()->items().size(), firstPage);
    }

    LogController* log() { return _fixture->app().log(); }
    StashStore* stash() { return _fixture->app().stash(); }
    void fillStash(const QList<qint64>& ids)
    {
        for (qint64 id : ids)
            QCoro::waitFor(stash()->addTask(stashItem(id)));
    }

    // Opens the screen as the log and stash tiles do: from the stash without restash
    // and closing after a drop. Returns the page on top of the stack.
    QQuickItem* open(ItemFeed* feed, int index)
    {
        const bool fromStash = feed == static_cast<ItemFeed*>(stash());
        _fixture->app().navigator()->openItem(feed, index, !fromStash, fromStash);
        return stack()->property("currentItem").value<QQuickItem*>();
    }

    QQuickItem* stack() const
    {
        return _fixture->root()->findChild<QQuickItem*>(QStringLiteral("pageStack"));
    }
    int depth() const { return stack()->property("depth").toInt(); }

    static QQuickItem* currentPage(QQuickItem* screen)
    {
        auto* pager = screen->findChild<QQuickItem*>(QStringLiteral("pager"));
        return pager ? pager->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    static int currentIndex(QQuickItem* screen) { return screen->property("currentIndex").toInt(); }
    static QString pageText(QQuickItem* screen, const char* name)
    {
        QQuickItem* page = currentPage(screen);
        QObject* text = page ? page->findChild<QObject*>(QLatin1String(name)) : nullptr;
        return text ? text->property("text").toString() : QStringLiteral("<no page>");
    }
    static QString counter(QQuickItem* screen) { return pageText(screen, "counter"); }

    QObject* openSheet(QQuickItem* screen)
    {
        _fixture->click(currentPage(screen)->findChild<QQuickItem*>(QStringLiteral("pageFrame")));
        QObject* sheet = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QObject* o : _fixture->root()->findChildren<QObject*>()) {
                if (o->inherits("QQuickPopup") && o->property("opened").toBool()) sheet = o;
            }
            return sheet != nullptr;
        });
        return sheet;
    }
    QQuickItem* sheetRow(int index) { return _fixture->sheetRow(index); }

    void wheel(QPoint angle, QPoint pixels = {})
    {
        const QPointF at(_fixture->view().width() / 2.0, _fixture->view().height() / 2.0);
        QWheelEvent event(at, _fixture->view().mapToGlobal(at), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&_fixture->view(), &event);
    }

private slots:
    void cleanup() { _fixture.reset(); }

    // The page's meta line and the log tile's corner. Dates are the stored ones: a time
    // read with a zone is UTC and must not move into the local day.
    void itemTexts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("tile");
        QTest::newRow("format and date") << "https://img.test/a.gif"
                                         << "2024-03-07T10:00:00Z"
                                         << "GIF · 2024-03-07"
                                         << "GIF";
        QTest::newRow("no known extension") << "https://img.test/a"
                                            << "2024-03-07T10:00:00Z"
                                            << "2024-03-07"
                                            << "MAR 7";
        QTest::newRow("late in the UTC day") << "https://img.test/a.bin"
                                             << "2024-12-31T23:30:00Z"
                                             << "2024-12-31"
                                             << "DEC 31";
        QTest::newRow("zone behind UTC") << "https://img.test/a.webp"
                                         << "2024-03-07T23:30:00-05:00"
                                         << "WEBP · 2024-03-08"
                                         << "WEBP";
        QTest::newRow("no zone") << "https://img.test/a"
                                 << "2024-03-07T23:30:00"
                                 << "2024-03-07"
                                 << "MAR 7";
        QTest::newRow("five-digit year") << "https://img.test/a"
                                         << "12024-01-05T00:00:00Z"
                                         << "12024-01-05"
                                         << "JAN 5";
        QTest::newRow("format only") << "https://img.test/a.PNG"
                                     << ""
                                     << "PNG"
                                     << "PNG";
        QTest::newRow("neither") << "https://img.test/a"
                                 << ""
                                 << ""
                                 << "";
    }
    void itemTexts()
    {
        QFETCH(QString, url);
        QFETCH(QString, created);
        QFETCH(QString, meta);
        QFETCH(QString, tile);
        // Far from UTC, so that a conversion to the local day would show.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Pacific/Kiritimati");
        tzset();
        QJsonObject json{{"id", 7}, {"url", url}};
        if (!created.isEmpty()) json.insert("created_at", created);
        const Item item = Item::fromJson(json, QStringLiteral("https://quib.test"));
        const QString metaText = ItemText::meta(item);
        const QString tileText = ItemText::tileLabel(item);
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QCOMPARE(metaText, meta);
        QCOMPARE(tileText, tile);
    }

    // What a screen reader says for a tile or the top card: the parts that exist, with
    // no separator left dangling when the label or the age is missing.
    void spokenNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("format") << "https://img.test/a.gif"
                                << "2024-03-07T10:00:00Z"
                                << ""
                                << "QUIB 7, GIF";
        QTest::newRow("date only") << "https://img.test/a"
                                   << "2024-03-07T10:00:00Z"
                                   << ""
                                   << "QUIB 7, MAR 7";
        QTest::newRow("neither") << "https://img.test/a"
                                 << ""
                                 << ""
                                 << "QUIB 7";
        QTest::newRow("neither, with an age") << "https://img.test/a"
                                              << ""
                                              << "copied NOW"
                                              << "QUIB 7, copied NOW";
        QTest::newRow("format and an age") << "https://img.test/a.webp"
                                           << ""
                                           << "copied 2 MIN AGO"
                                           << "QUIB 7, WEBP, copied 2 MIN AGO";
    }
    void spokenNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, created);
        QFETCH(QString, more);
        QFETCH(QString, spoken);
        QJsonObject json{{"id", 7}, {"url", url}};
        if (!created.isEmpty()) json.insert("created_at", created);
        const Item item = Item::fromJson(json, QStringLiteral("https://quib.test"));
        QCOMPARE(ItemText::spokenName(item, more), spoken);
    }

    // However long the id, the number on top stays clear of the position and the
    // format on its right, and shows whole.
    void aLongIdStaysClearOfTheDetails_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("short") << qint64(7);
        QTest::newRow("2^53") << qint64(9007199254740992);
        QTest::newRow("nineteen digits") << qint64(9223372036854775000);
    }
    void aLongIdStaysClearOfTheDetails()
    {
        QFETCH(qint64, id);
        _api = new ScriptedApi;
        _api->onList = [id](int page, int) {
            ItemPage listing;
            for (qint64 each : {id, id - 1, id - 2}) {
                const Item plain = ScriptedApi::makeItem(each);
                if (page == 1)
                    listing.items.append(
                        Item(each, QStringLiteral("https://img.test/a.webp"), plain.imageUrl(),
                             plain.pageUrl(), plain.markdown(),
                             Iso8601::parse(QStringLiteral("2024-03-07T10:00:00Z"))));
            }
            return listing;
        };
        _fixture = std::make_unique<QuibViewFixture>(_api);
        _fixture->showTab(3, "logScreen");
        QTRY_COMPARE(log()->items().size(), 3);
        QQuickItem* screen = open(log(), 0);
        QTRY_COMPARE(counter(screen), QStringLiteral("1 / 3"));
        QCOMPARE(pageText(screen, "meta"), QStringLiteral("WEBP · 2024-03-07"));

        QQuickItem* page = currentPage(screen);
        auto* title = page->findChild<QQuickItem*>(QStringLiteral("pageTitle"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("#%1").arg(id));
        QVERIFY(!title->property("truncated").toBool());
        // Where the number is drawn, against where the details begin.
        const qreal drawnRight =
            title->mapToScene(QPointF(title->property("contentWidth").toReal(), 0)).x();
        for (const char* name : {"counter", "meta"}) {
            auto* detail = page->findChild<QQuickItem*>(QLatin1String(name));
            const qreal left = detail->mapToScene(QPointF(0, 0)).x();
            QVERIFY2(drawnRight < left, qPrintable(QStringLiteral("%1 reaches %2, %3 starts at %4")
                                                       .arg(title->property("text").toString())
                                                       .arg(drawnRight)
                                                       .arg(QLatin1String(name))
                                                       .arg(left)));
        }
    }

    // The next page is asked for once the shown item is the third-last loaded or any
    // later one, and never when the feed says nothing more will come.
    void asksForMoreFromTheThirdLastItem_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("more");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("counterText");
        QTest::newRow("30 loaded, first") << 30 << true << 0 << false << "1 / 30+";
        QTest::newRow("30 loaded, index 26") << 30 << true << 26 << false << "27 / 30+";
        QTest::newRow("30 loaded, index 27") << 30 << true << 27 << true << "28 / 30+";
        QTest::newRow("30 loaded, last") << 30 << true << 29 << true << "30 / 30+";
        QTest::newRow("27 loaded, index 23") << 27 << true << 23 << false << "24 / 27+";
        QTest::newRow("27 loaded, index 24") << 27 << true << 24 << true << "25 / 27+";
        QTest::newRow("complete log, last") << 30 << false << 29 << false << "30 / 30";
        QTest::newRow("complete log, third-last") << 30 << false << 27 << false << "28 / 30";
    }
    void asksForMoreFromTheThirdLastItem()
    {
        QFETCH(int, loaded);
        QFETCH(bool, more);
        QFETCH(int, index);
        QFETCH(bool, asks);
        QFETCH(QString, counterText);
        start(loaded, more);
        QCOMPARE(_api->listCalls.size(), 1);
        // The next page is kept waiting so the counter still shows what was loaded.
        _api->hold = true;

        QQuickItem* screen = open(log(), index);
        QVERIFY(screen);
        QCOMPARE(currentIndex(screen), index);
        QCOMPARE(counter(screen), counterText);
        QCOMPARE(pageText(screen, "pageTitle"), QStringLiteral("#%1").arg(logId(index)));
        if (asks) {
            QTRY_COMPARE(_api->listCalls.size(), 2);
            QCOMPARE(_api->listCalls.last().page, 2);
        } else {
            QTest::qWait(50);
            QCOMPARE(_api->listCalls.size(), 1);
        }
    }

    // Paging up to the third-last item asks once; the next page then appears in the
    // counter without moving the screen.
    void pagingToTheThirdLastLoadsAndTheCounterGrows()
    {
        start();
        _api->hold = true;
        QQuickItem* screen = open(log(), 0);
        QCOMPARE(counter(screen), QStringLiteral("1 / 30+"));
        for (int i = 0; i < 26; ++i)
            QTest::keyClick(&_fixture->view(), Qt::Key_Down);
        QCOMPARE(currentIndex(screen), 26);
        QTest::qWait(20);
        QCOMPARE(_api->listCalls.size(), 1);

        QTest::keyClick(&_fixture->view(), Qt::Key_Down);
        QCOMPARE(currentIndex(screen), 27);
        QTRY_COMPARE(counter(screen), QStringLiteral("28 / 30+"));
        QTRY_COMPARE(_api->listCalls.size(), 2);
        // Moving on while the page is loading is turned away by the log's own guard.
        QTest::keyClick(&_fixture->view(), Qt::Key_Down);
        QTest::qWait(20);
        QCOMPARE(_api->listCalls.size(), 2);
        QTest::keyClick(&_fixture->view(), Qt::Key_Up);

        _api->hold = false;
        _api->releaseAll();
        QTRY_COMPARE(screen->property("count").toInt(), 60);
        QCOMPARE(currentIndex(screen), 27);
        QTRY_COMPARE(counter(screen), QStringLiteral("28 / 60+"));
        QCOMPARE(pageText(screen, "pageTitle"), QStringLiteral("#%1").arg(logId(27)));
    }

    void keysMoveOnePage_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("Down") << 5 << int(Qt::Key_Down) << 6;
        QTest::newRow("Page Down") << 5 << int(Qt::Key_PageDown) << 6;
        QTest::newRow("Up") << 5 << int(Qt::Key_Up) << 4;
        QTest::newRow("Page Up") << 5 << int(Qt::Key_PageUp) << 4;
        QTest::newRow("Up on the first page") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("Down on the last page") << 29 << int(Qt::Key_Down) << 29;
    }
    void keysMoveOnePage()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        start(30, false);
        QQuickItem* screen = open(log(), from);
        QTest::keyClick(&_fixture->view(), Qt::Key(key));
        QCOMPARE(currentIndex(screen), to);
        QTRY_COMPARE(pageText(screen, "pageTitle"), QStringLiteral("#%1").arg(logId(to)));
        // The page that shows is the one the pager says is current.
        QQuickItem* pager = screen->findChild<QQuickItem*>(QStringLiteral("pager"));
        QTRY_COMPARE(pager->property("contentY").toDouble(),
                     to * pager->height() + pager->property("originY").toDouble());
    }

    // The pages on either side of the one shown are made, their pictures asked for,
    // while the user looks at it: a key slides the next picture in from the slide's
    // first frame instead of making its page as it comes into view. Up and down
    // alike, and again around the page reached.
    void theNeighbouringPagesAreMadeBeforeTheSlide()
    {
        start(30, false);
        QQuickItem* screen = open(log(), 5);
        QQuickItem* pager = screen->findChild<QQuickItem*>(QStringLiteral("pager"));
        // The picture each page of the pager asks for, by the page's index.
        const auto pictures = [pager] {
            QMap<int, QUrl> made;
            const auto pages = pager->property("contentItem").value<QQuickItem*>()->childItems();
            for (QQuickItem* page : pages) {
                auto* picture = page->findChild<QQuickItem*>(QStringLiteral("picture"));
                if (picture)
                    made.insert(page->property("index").toInt(),
                                picture->property("source").toUrl());
            }
            return made;
        };
        const auto pictureOf = [](int index) {
            return QUrl(ScriptedApi::makeItem(logId(index)).imageUrl());
        };
        for (const int key : {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Down)}) {
            const int shown = currentIndex(screen);
            QTRY_VERIFY(pictures().contains(shown - 1) && pictures().contains(shown + 1));
            QCOMPARE(pictures().value(shown - 1), pictureOf(shown - 1));
            QCOMPARE(pictures().value(shown + 1), pictureOf(shown + 1));
            // No further than the neighbours.
            QTRY_COMPARE(pictures().size(), 3);
            QTest::keyClick(&_fixture->view(), Qt::Key(key));
            QTRY_COMPARE(pager->property("contentY").toDouble(),
                         currentIndex(screen) * pager->height() +
                             pager->property("originY").toDouble());
        }
        QCOMPARE(currentIndex(screen), 6);
    }

    // One wheel or trackpad gesture moves one page, however many events it sends.
    void wheelGesturesPage()
    {
        start(30, false);
        QQuickItem* screen = open(log(), 5);
        wheel(QPoint(0, -120));
        QCOMPARE(currentIndex(screen), 6);
        wheel(QPoint(0, -120));
        wheel(QPoint(0, -120));
        QCOMPARE(currentIndex(screen), 6);

        QTest::qWait(400);
        wheel(QPoint(0, 120));
        QCOMPARE(currentIndex(screen), 5);

        // A trackpad sends pixel deltas in a burst.
        QTest::qWait(400);
        for (int i = 0; i < 8; ++i)
            wheel(QPoint(0, -15), QPoint(0, -6));
        QCOMPARE(currentIndex(screen), 6);
    }

    // A tap on a log tile opens the screen on it; back returns to the log tab.
    void backButtonAndEscapeClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("back button") << false;
        QTest::newRow("Escape") << true;
    }
    void backButtonAndEscapeClose()
    {
        QFETCH(bool, escape);
        start();
        QQuickItem* tile = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem* t : _fixture->findItems(QStringLiteral("logTile"))) {
                if (t->property("index").toInt() == 2 && t->isVisible()) tile = t;
            }
            return tile != nullptr;
        }());
        _fixture->click(tile);
        QTRY_COMPARE(depth(), 2);
        QTRY_VERIFY(!stack()->property("busy").toBool());
        QPointer<QQuickItem> screen = qobject_cast<QQuickItem*>(_fixture->find("itemScreen"));
        QVERIFY(screen);
        QCOMPARE(currentIndex(screen), 2);
        QCOMPARE(counter(screen), QStringLiteral("3 / 30+"));

        if (escape) {
            QTest::keyClick(&_fixture->view(), Qt::Key_Escape);
        } else {
            QQuickItem* back = currentPage(screen)->findChild<QQuickItem*>("backButton");
            QVERIFY(back);
            _fixture->click(back);
        }
        QTRY_VERIFY(screen.isNull());
        QCOMPARE(depth(), 1);
        QCOMPARE(_fixture->app().tab(), 3);
        QVERIFY(qobject_cast<QQuickItem*>(_fixture->find("logScreen"))->isVisible());
    }

    // The pager follows the stash as it shrinks and grows, stays on its page within
    // the new bounds and closes itself, once, when the stash is emptied. A log
    // screen underneath shows any second close: it would be taken away too.
    void followsTheFeedAndClosesOnceWhenEmpty()
    {
        start();
        fillStash({1, 2, 3});
        QPointer<QQuickItem> below = open(log(), 0);
        QPointer<QQuickItem> screen = open(stash(), 2);
        QCOMPARE(depth(), 3);
        QCOMPARE(counter(screen), QStringLiteral("3 / 3"));
        QCOMPARE(pageText(screen, "pageTitle"), QStringLiteral("#1"));

        QCoro::waitFor(stash()->remove(stashItem(3)));
        QTRY_COMPARE(screen->property("count").toInt(), 2);
        QTRY_COMPARE(currentIndex(screen), 1);
        QTRY_COMPARE(counter(screen), QStringLiteral("2 / 2"));
        QCOMPARE(pageText(screen, "pageTitle"), QStringLiteral("#1"));

        QCoro::waitFor(stash()->addTask(stashItem(4)));
        QTRY_COMPARE(screen->property("count").toInt(), 3);
        QCOMPARE(currentIndex(screen), 1);
        QTRY_COMPARE(counter(screen), QStringLiteral("2 / 3"));
        // The pages read their items again: index 1 now holds the former first.
        QTRY_COMPARE(pageText(screen, "pageTitle"), QStringLiteral("#2"));

        QCoro::waitFor(stash()->clearTask());
        QTRY_VERIFY(screen.isNull());
        QVERIFY(below);
        QCOMPARE(depth(), 2);

        // A refresh empties the log at once, which closes the screen on it.
        _api->hold = true;
        log()->refresh();
        QTRY_VERIFY(below.isNull());
        QCOMPARE(depth(), 1);
    }

    void openedOnAnEmptyFeedClosesAtOnce()
    {
        start();
        QPointer<QQuickItem> below = open(log(), 0);
        QPointer<QQuickItem> screen = open(stash(), 0);
        QTRY_VERIFY(screen.isNull());
        QVERIFY(below);
        QCOMPARE(depth(), 2);
    }

    // A tap on the picture opens the item's sheet with the screen's restash. A drop
    // closes the screen only when its opener asked for that (the stash does) and the
    // page that opened the sheet is still there.
    void dropThroughTheSheet_data()
    {
        QTest::addColumn<bool>("fromStash");
        QTest::addColumn<QList<qint64>>("stashIds"); // added in this order: the last is first
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("dropped");
        QTest::addColumn<bool>("closes");
        QTest::newRow("stash, first of three")
            << true << QList<qint64>{1, 2, 3} << 0 << qint64(3) << true;
        QTest::newRow("stash, middle of three")
            << true << QList<qint64>{1, 2, 3} << 1 << qint64(2) << true;
        // The last page goes with its item, so nothing is left to close the screen.
        QTest::newRow("stash, last page")
            << true << QList<qint64>{1, 2, 3} << 2 << qint64(1) << false;
        QTest::newRow("stash, only entry") << true << QList<qint64>{1} << 0 << qint64(1) << true;
        QTest::newRow("log") << false << QList<qint64>{logId(4)} << 4 << logId(4) << false;
    }
    void dropThroughTheSheet()
    {
        QFETCH(bool, fromStash);
        QFETCH(QList<qint64>, stashIds);
        QFETCH(int, index);
        QFETCH(qint64, dropped);
        QFETCH(bool, closes);
        start(30, false);
        fillStash(stashIds);
        // Underneath, so that closing twice would show.
        QPointer<QQuickItem> below = open(log(), 10);
        QPointer<QQuickItem> screen =
            open(fromStash ? static_cast<ItemFeed*>(stash()) : log(), index);
        QCOMPARE(depth(), 3);

        QObject* sheet = openSheet(screen);
        QVERIFY(sheet);
        QCOMPARE(sheet->property("restash").toBool(), !fromStash);
        QCOMPARE(_fixture->find("sheetTitle")->property("text").toString(),
                 QStringLiteral("#%1").arg(dropped));
        QQuickItem* drop = sheetRow(5);
        QVERIFY(drop);
        QCOMPARE(drop->findChild<QObject*>("rowLabel")->property("text").toString(),
                 QStringLiteral("STASH DROP"));
        _fixture->click(drop);

        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("DROPPED  #%1").arg(dropped));
        QTRY_VERIFY(!stash()->containsItem(stashItem(dropped)));
        if (closes) {
            QTRY_VERIFY(screen.isNull());
        } else {
            QVERIFY(screen);
        }
        QVERIFY(below);
        QCOMPARE(depth(), closes ? 2 : 3);
    }
};

QTEST_MAIN(TestItemScreen)
#include "tst_item_screen.moc"
