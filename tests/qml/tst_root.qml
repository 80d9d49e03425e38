import QtQuick
import QtTest
import Quib
import QuibTest

TestCase {
    id: testCase
    name: "Root"
    width: 1000
    height: 760
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        Main { app: TestEnv.app; width: 1000; height: 760 }
    }

    function init() {
        // An empty stash, which is built only when chosen.
        AppScope.stash.clear()
        tryCompare(AppScope.stash, "count", 0)
    }
    function cleanup() { TestEnv.app.tab = QuibApp.Quib }

    // A stash with something in it is built ahead once start-up has settled (hidden,
    // the deck still shown), so the first switch to it only draws; an empty one
    // waits to be chosen.
    function test_aStashWithSomethingInItIsBuiltAhead() {
        const empty = createTemporaryObject(rootComponent, testCase)
        waitForRendering(empty)
        wait(500)
        compare(findChild(empty, "stashScreen"), null)
        empty.destroy()

        AppScope.stash.add(TestEnv.deck.item(101))
        tryCompare(AppScope.stash, "count", 1)
        const root = createTemporaryObject(rootComponent, testCase)
        tryVerify(() => findChild(root, "stashScreen") !== null)
        compare(TestEnv.app.tab, QuibApp.Quib)
        verify(!findChild(root, "stashScreen").visible)
        verify(findChild(root, "deckScreen").visible)
    }

    function test_startsOnTheDeckTab() {
        const root = createTemporaryObject(rootComponent, testCase)
        verify(root)
        compare(TestEnv.app.tab, QuibApp.Quib)
        compare(root.Window.window.title, "QUIB")
        compare(AppScope.navigator.openOverTabs, false)
    }

    function test_onlyTheCurrentScreenIsShown() {
        const root = createTemporaryObject(rootComponent, testCase)
        waitForRendering(root)
        const names = ["deckScreen", "stashScreen", "pushScreen", "logScreen"]
        const tabs = ["QUIB", "STASH", "PUSH", "LOG"]
        // The deck is there from the start; the others are built when first chosen.
        const screens = names.map(name => findChild(root, name))
        verify(screens[0])
        for (let i = 1; i < 4; ++i)
            compare(screens[i], null, names[i])
        for (const shown of [3, 1, 2, 0, 3, 1]) {
            mouseClick(findChild(root, "tab" + tabs[shown]))
            compare(TestEnv.app.tab, shown)
            if (!screens[shown])
                screens[shown] = findChild(root, names[shown])
            verify(screens[shown], names[shown])
            for (let i = 0; i < 4; ++i) {
                if (!screens[i])
                    continue
                compare(screens[i].visible, i === shown, names[i])
                compare(screens[i].enabled, i === shown, names[i])
                // Created once: switching keeps the very same screens alive.
                compare(findChild(root, names[i]), screens[i])
            }
        }
    }

    SignalSpy { id: logChanges; signalName: "changed" }

    // The log is not built until chosen, yet its first page is asked for right after
    // the first frame, so it is filled by the time it is opened.
    function test_theLogsFirstPageIsAskedForAfterTheFirstFrame() {
        // Whatever an earlier test's log asked for has settled first.
        tryVerify(() => !AppScope.log.loading)
        wait(50)
        logChanges.target = AppScope.log
        logChanges.clear()
        const root = createTemporaryObject(rootComponent, testCase)
        compare(logChanges.count, 0)
        waitForRendering(root)
        tryVerify(() => logChanges.count > 0)
        compare(findChild(root, "logScreen"), null)
    }

    // The tab bar draws no black of its own over the window's: what the screens draw
    // (a card dragged down) is cut where the bar starts, as the bar's black hid it.
    function test_screensEndWhereTheTabBarStarts() {
        const root = createTemporaryObject(rootComponent, testCase)
        const screens = findChild(root, "screens")
        const bar = findChild(root, "tabBar")
        verify(screens && bar)
        verify(screens.clip)
        compare(screens.mapToItem(root, 0, screens.height).y, bar.mapToItem(root, 0, 0).y)
        compare(screens.mapToItem(root, 0, 0).y, 0)
    }

    function test_wideWindow() {
        const root = createTemporaryObject(rootComponent, testCase)
        const body = findChild(root, "body")
        const bar = findChild(root, "tabBar")
        compare(body.width, 520)
        compare(body.x, 240)
        compare(bar.width, 1000)
        compare(bar.y + bar.height, 760)
        compare(body.y + body.height, bar.y)
    }

    function test_insets() {
        const root = createTemporaryObject(rootComponent, testCase,
                                           { width: 400, topInset: 24, leftInset: 10, rightInset: 30, bottomInset: 20 })
        const body = findChild(root, "body")
        const bar = findChild(root, "tabBar")
        compare(body.y, 24)
        compare(body.x, 10)
        compare(body.width, 360)
        compare(bar.width, 400)
        compare(bar.implicitHeight, 2 + 6 + 48 + 20)
    }

    function test_messagesFloatAboveTheTabBar() {
        const root = createTemporaryObject(rootComponent, testCase)
        AppScope.navigator.showMessage("COPIED  #1", false)
        const box = findChild(root, "message")
        verify(box.visible)
        verify(box.mapToItem(root, 0, 0).y + box.height <= findChild(root, "tabBar").y)
    }
}
