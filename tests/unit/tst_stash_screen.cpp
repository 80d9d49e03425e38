/*
 * Drives the stash tab in a live view and checks what it shows against the store behind it. Tests
 * add items straight to the StashStore, then poll the scene until the count line and tiles have
 * caught up, and click or press keys through the fixture. Clearing is judged on three sides: the
 * screen, the store's count and the settings kept by the fixture's platform. A new fixture is
 * built for each test and data row, so entries do not carry over.
 */
#include "quib_view_fixture.h"
#include "state/stash_store.h"

#include <QColor>
#include <QCoroTask>
#include <QQuickItem>
#include <QTest>

namespace {
// The texts are built from the id, so an item is known by its id alone: 3 gives 3.gif.
Item makeItem(qint64 id)
{
    return Item(id, QStringLiteral("https://img.test/%1.gif").arg(id),
                QStringLiteral("https://img.test/%1.gif").arg(id),
                QStringLiteral("https://quib.test/i/%1").arg(id),
                QStringLiteral("![LGTM](https://img.test/%1.gif)").arg(id), std::nullopt);
}

// Searches the whole QObject tree below parent by objectName, and passes a null parent on as null.
QQuickItem* childNamed(QQuickItem* parent, const char* name)
{
    return parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
}
} // namespace

class TestStashScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    // Good for one test: init() takes it anew from the new fixture.
    QQuickItem* _screen = nullptr;

    StashStore* stash() { return _fixture->app().stash(); }
    QString countLine() { return childNamed(_screen, "countLine")->property("text").toString(); }
    // Waits for each add before starting the next, so the last id ends up newest: {1, 2, 3} shows
    // as 3, 2, 1.
    void fill(QList<qint64> ids)
    {
        for (qint64 id : ids)
            QCoro::waitFor(stash()->addTask(makeItem(id)));
    }
    // Tiles in the order of their entries.
    QList<QQuickItem*> tiles()
    {
        // The search order says nothing about position, so the tiles are sorted by their index;
        // at(0) is then the newest entry.
        QList<QQuickItem*> found = _fixture->findItems(QStringLiteral("stashTile"));
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return found;
    }
    // The dialog once it is fully open, or nullptr.
    QObject* openDialog()
    {
        _fixture->click(childNamed(_screen, "clearChip"));
        return _fixture->waitOpened(QStringLiteral("confirmClearDialog"));
    }

private slots:
    void init()
    {
        _fixture = std::make_unique<QuibViewFixture>();
        _screen = _fixture->showTab(1, "stashScreen");
        // A failure in init() keeps QtTest from running the test body, which uses _screen
        // unchecked.
        QVERIFY(_screen);
    }
    void cleanup() { _fixture.reset(); }

    void emptyStashIgnoresClear()
    {
        QCOMPARE(countLine(), QStringLiteral("NOTHING STASHED YET"));
        QQuickItem* invitation = childNamed(_screen, "emptyInvitation");
        QVERIFY(invitation->isVisible());
        QCOMPARE(invitation->property("text").toString(),
                 QStringLiteral("SWIPE RIGHT ON QUIB\nAND IT LANDS HERE"));
        QCOMPARE(invitation->property("color").value<QColor>(), QColor(0xFF5A5A5A));
        QVERIFY(!childNamed(_screen, "stashGrid")->isVisible());

        _fixture->click(childNamed(_screen, "clearChip"));
        // Gives a dialog time to appear; looking straight after the click could miss one that
        // opens late.
        QTest::qWait(50);
        QVERIFY(!_fixture->find(QStringLiteral("confirmClearDialog")));
    }

    void newestTwoTilesAreHighlighted()
    {
        fill({1, 2, 3});
        QTRY_COMPARE(countLine(), QStringLiteral("3 COPIED · HOLD FOR ACTIONS"));
        QVERIFY(!childNamed(_screen, "emptyInvitation")->isVisible());
        QTRY_COMPARE(tiles().size(), 3);

        const QList<QQuickItem*> shown = tiles();
        const QList<qint64> ids = {3, 2, 1};
        for (int i = 0; i < 3; ++i) {
            // Indexes 0 and 1 are lit, so ids 3 and 2 get the white frame and id 1 the grey one.
            const bool highlighted = i < 2;
            QQuickItem* tile = shown.at(i);
            QCOMPARE(tile->property("item").value<Item>().id(), ids.at(i));
            QCOMPARE(childNamed(tile, "stashTileFrame")->property("borderColor").value<QColor>(),
                     highlighted ? QColor(Qt::white) : QColor(0xFF5A5A5A));
            QQuickItem* age = childNamed(tile, "stashTileAge");
            QVERIFY(age);
            QCOMPARE(age->property("text").toString(), QStringLiteral("now"));
            QCOMPARE(age->property("color").value<QColor>(),
                     highlighted ? QColor(0xFFC6FF00) : QColor(0xFF8A8A8A));
        }

        // A new entry takes the top; the former second entry loses its highlight.
        fill({4});
        // The size is awaited first because at(0) needs a tile to be there; the next line then
        // waits for the new entry to reach the top.
        QTRY_COMPARE(tiles().size(), 4);
        QTRY_COMPARE(tiles().at(0)->property("item").value<Item>().id(), 4);
        // The order is now 4, 3, 2, 1: id 2 has moved from index 1 to index 2. The tiles are
        // fetched again, as the earlier list predates the new entry.
        QQuickItem* third = tiles().at(2);
        QCOMPARE(third->property("item").value<Item>().id(), 2);
        QCOMPARE(childNamed(third, "stashTileFrame")->property("borderColor").value<QColor>(),
                 QColor(0xFF5A5A5A));
    }

    void clearDialog_data()
    {
        // Either a button's object name or one of the words "escape" and "outside", which
        // clearDialog() handles itself.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("CLEAR") << "clearButton" << true;
        QTest::newRow("KEEP") << "keepButton" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("click outside") << "outside" << false;
    }
    void clearDialog()
    {
        QFETCH(QString, how);
        QFETCH(bool, cleared);
        fill({1, 2, 3});
        QTRY_COMPARE(countLine(), QStringLiteral("3 COPIED · HOLD FOR ACTIONS"));
        // Taken after filling, so that writes caused by the adds do not count.
        const int writesBefore = _fixture->platform().settings.writes;

        QObject* dialog = openDialog();
        QVERIFY(dialog);
        if (how == u"escape") {
            QTest::keyClick(&_fixture->view(), Qt::Key_Escape);
        } else if (how == u"outside") {
            _fixture->clickAt(QPointF(5, 5));
        } else {
            auto* button = dialog->findChild<QQuickItem*>(how);
            // Falls back to the fixture's search when the button is not among the dialog's QObject
            // descendants.
            if (!button) button = qobject_cast<QQuickItem*>(_fixture->find(how));
            QVERIFY(button);
            _fixture->click(button);
        }
        QTRY_VERIFY(!_fixture->find(QStringLiteral("confirmClearDialog")));

        if (cleared) {
            QTRY_COMPARE(countLine(), QStringLiteral("NOTHING STASHED YET"));
            // A cleared stash is stored as an empty list; a missing value turns into an empty
            // string here and would not match.
            QTRY_COMPARE(_fixture->platform().settings.stored.stash.value_or(QString()),
                         QStringLiteral("[]"));
            QVERIFY(childNamed(_screen, "emptyInvitation")->isVisible());
        } else {
            // Leaves time for an unwanted clear or write to show before checking that nothing
            // changed.
            QTest::qWait(50);
            QCOMPARE(stash()->count(), 3);
            QCOMPARE(_fixture->platform().settings.writes, writesBefore);
            QCOMPARE(countLine(), QStringLiteral("3 COPIED · HOLD FOR ACTIONS"));
        }
    }
};

QTEST_MAIN(TestStashScreen)
#include "tst_stash_screen.moc"
