#include "quib_view_fixture.h"
#include "records/item.h"
#include "root/navigator.h"
#include "scripted_api.h"
#include "scripted_push_api.h"
#include "state/stash_store.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

namespace {
// The named item that has, or holds, the keyboard focus; "" when none of ours does.
QString focusedName(QQuickWindow& window)
{
    for (QQuickItem* at = window.activeFocusItem(); at; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) return at->objectName();
    }
    return QString();
}
} // namespace

// The program driven from the keyboard alone, over the real root view: the Tab
// chain of a screen, the tab keys, the grid and item-screen keys, focus coming back
// after a sheet, and the confirmation that a paste must pass before it is pushed.
class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    ScriptedPushApi* _pushApi = nullptr;

    QQuickWindow& window() { return _fixture->view(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&window(), Qt::Key(k), mods);
    }
    StashStore* stash() { return _fixture->app().stash(); }
    int depth() const { return _fixture->pageDepth(); }
    QObject* openPopup(const char* name)
    {
        QObject* popup = _fixture->find(QLatin1String(name));
        return popup && popup->property("opened").toBool() ? popup : nullptr;
    }

private slots:
    void init()
    {
        _pushApi = new ScriptedPushApi;
        _fixture = std::make_unique<QuibViewFixture>(_pushApi);
    }
    void cleanup() { _fixture.reset(); }

    // Tab walks the shown screen's controls in reading order, then the tab bar,
    // and comes round again; Shift+Tab walks back.
    void tabWalksTheScreenThenTheBar()
    {
        _fixture->showTab(2, "pushScreen");
        const QStringList chain = {"pickButton", "urlField", "submitButton", "tabQUIB",
                                   "tabSTASH",   "tabPUSH",  "tabLOG"};
        QStringList seen;
        for (int i = 0; i < chain.size() + 1; ++i) {
            key(Qt::Key_Tab);
            seen << focusedName(window());
        }
        // Where the walk starts depends on what had the focus; the order does not.
        const int start = chain.indexOf(seen.first());
        QVERIFY2(start >= 0, qPrintable(seen.join(u',')));
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], chain[(start + i) % chain.size()]);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedName(window()), seen[seen.size() - 2]);
    }

    // Enter and Space run a focused button; a disabled one is not in the chain.
    void enterAndSpaceActivate()
    {
        _fixture->showTab(2, "pushScreen");
        QQuickItem* tabLog = _fixture->findVisual(QStringLiteral("tabLOG"));
        tabLog->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QCOMPARE(_fixture->app().tab(), 3);
        QQuickItem* tabStash = _fixture->findVisual(QStringLiteral("tabSTASH"));
        tabStash->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        QCOMPARE(_fixture->app().tab(), 1);
        // An empty stash's CLEAR chip does nothing, so Tab passes it by.
        QQuickItem* chip = nullptr;
        QTRY_VERIFY((chip = _fixture->root()->findChild<QQuickItem*>(QStringLiteral("clearChip"))));
        QVERIFY(!chip->activeFocusOnTab());
        QVERIFY(!chip->isEnabled());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(chip);
        QVERIFY(read);
        // Qt 6.4 never reports a Qt Quick item's enabled state to screen readers, so
        // an inert control says so in its description.
        QCOMPARE(read->text(QAccessible::Description), QStringLiteral("Unavailable"));
    }

    void tabKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("Ctrl+1") << 2 << int(Qt::Key_1) << 0;
        QTest::newRow("Ctrl+2") << 0 << int(Qt::Key_2) << 1;
        QTest::newRow("Ctrl+3") << 0 << int(Qt::Key_3) << 2;
        QTest::newRow("Ctrl+4") << 0 << int(Qt::Key_4) << 3;
        QTest::newRow("Ctrl+PageDown") << 1 << int(Qt::Key_PageDown) << 2;
        QTest::newRow("Ctrl+PageDown wraps") << 3 << int(Qt::Key_PageDown) << 0;
        QTest::newRow("Ctrl+PageUp wraps") << 0 << int(Qt::Key_PageUp) << 3;
    }
    void tabKeys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        _fixture->app().setTab(from);
        QTest::qWait(0);
        this->key(key, Qt::ControlModifier);
        QCOMPARE(_fixture->app().tab(), to);
        // The keyboard focus goes to the chosen tab, where a screen reader reads it.
        const QStringList tabs = {"tabQUIB", "tabSTASH", "tabPUSH", "tabLOG"};
        QCOMPARE(focusedName(window()), tabs[to]);
    }

    // From a focused stash tile: arrows move between tiles, Enter opens the item,
    // Ctrl+C copies its Markdown, the menu key opens its sheet, and after Escape
    // closes the sheet the item screen still has its keys.
    void stashTilesAndTheItemScreen()
    {
        for (qint64 id : {3, 2, 1})
            QCoro::waitFor(stash()->addTask(ScriptedApi::makeItem(id)));
        _fixture->showTab(1, "stashScreen");
        QQuickItem* chip = _fixture->root()->findChild<QQuickItem*>(QStringLiteral("clearChip"));
        chip->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        QQuickItem* first = window().activeFocusItem();
        QCOMPARE(first->objectName(), QStringLiteral("stashTile"));
        QCOMPARE(first->property("index").toInt(), 0);
        key(Qt::Key_Right);
        QCOMPARE(window().activeFocusItem()->property("index").toInt(), 1);
        key(Qt::Key_Left);
        QCOMPARE(window().activeFocusItem()->property("index").toInt(), 0);

        key(Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(_fixture->platform().clipboard.text, ScriptedApi::makeItem(1).markdown());

        key(Qt::Key_Return);
        QTRY_COMPARE(depth(), 2);
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(_fixture->platform().clipboard.text, ScriptedApi::makeItem(1).pageUrl());

        key(Qt::Key_Menu);
        QTRY_VERIFY(openPopup("actionSheet"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!openPopup("actionSheet"));
        QCOMPARE(depth(), 2);
        QQuickItem* screen = _fixture->root()
                                 ->findChild<QQuickItem*>(QStringLiteral("pageStack"))
                                 ->property("currentItem")
                                 .value<QQuickItem*>();
        QTRY_VERIFY(screen->hasActiveFocus());
        key(Qt::Key_Down);
        QCOMPARE(screen->property("currentIndex").toInt(), 1);
        key(Qt::Key_Escape);
        QTRY_COMPARE(depth(), 1);
    }

    // Delete drops the focused stash tile and the focus stays in the grid: on the
    // tile that took its place, on the one before it at the end, and on along the
    // Tab chain once the stash is empty.
    void deleteMovesTheFocusOn()
    {
        for (qint64 id : {3, 2, 1})
            QCoro::waitFor(stash()->addTask(ScriptedApi::makeItem(id)));
        _fixture->showTab(1, "stashScreen");
        QQuickItem* tile = nullptr;
        QTRY_VERIFY((tile = _fixture->findVisual(QStringLiteral("stashTile"))));
        QTRY_VERIFY(tile->isVisible() && tile->height() > 0);
        tile->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Right);
        QCOMPARE(window().activeFocusItem()->property("index").toInt(), 1);

        const auto focusedTile = [&]() -> QString {
            QQuickItem* at = window().activeFocusItem();
            if (!at || at->objectName() != u"stashTile") return QString();
            return at->property("item").value<Item>().idText();
        };
        key(Qt::Key_Delete); // drops 2: 3 takes its place
        QTRY_COMPARE(stash()->count(), 2);
        QTRY_COMPARE(focusedTile(), QStringLiteral("3"));
        key(Qt::Key_Delete); // drops 3, the last: the one before it
        QTRY_COMPARE(stash()->count(), 1);
        QTRY_COMPARE(focusedTile(), QStringLiteral("1"));
        key(Qt::Key_Delete);
        QTRY_COMPARE(stash()->count(), 0);
        QTRY_VERIFY(window().activeFocusItem() &&
                    window().activeFocusItem() != window().contentItem() &&
                    window().activeFocusItem()->activeFocusOnTab());
    }

    // A paste shows what it would push; Escape or CANCEL sends nothing, PUSH IT
    // (Enter on the focused button) sends exactly that.
    void pasteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("CANCEL") << int(Qt::Key_Backtab) << false;
        QTest::newRow("PUSH IT") << int(Qt::Key_Return) << true;
    }
    void pasteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        const QString address = QStringLiteral("https://img.test/pasted.gif");
        _pushApi->outcomes = {ScriptedPushApi::answerItem(7)};
        _fixture->showTab(2, "pushScreen");
        _fixture->platform().clipboard.holdText(address);
        key(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(openPopup("confirmPushDialog"));
        QObject* shown = _fixture->find(QStringLiteral("offeredAddress"));
        QCOMPARE(shown->property("text").toString(), address);
        QVERIFY(_pushApi->submitted.isEmpty());
        if (answer == Qt::Key_Backtab) {
            key(Qt::Key_Tab, Qt::ShiftModifier); // from PUSH IT to CANCEL
            QCOMPARE(focusedName(window()), QStringLiteral("cancelPushButton"));
            key(Qt::Key_Return);
        } else {
            QCOMPARE(focusedName(window()), QStringLiteral("confirmPushButton"));
            key(answer);
        }
        QTRY_VERIFY(!openPopup("confirmPushDialog"));
        if (sent) {
            QTRY_COMPARE(_pushApi->submitted, QStringList{address});
        } else {
            QTest::qWait(50);
            QVERIFY(_pushApi->submitted.isEmpty());
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
