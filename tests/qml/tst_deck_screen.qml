import QtQuick
import QtTest
import Quib
import QuibTest

TestCase {
    id: testCase
    name: "DeckScreen"
    width: 420
    height: 694
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        DeckScreen {
            width: 420
            height: 694
            deck: TestEnv.deck.deck
        }
    }

    Component {
        id: topCardComponent
        DeckTopCard { width: 380; height: 420 }
    }

    property var screen: null

    function init() {
        AppScope.stash.clear()
        tryCompare(AppScope.stash, "count", 0)
        TestEnv.deck.reset()
        screen = createTemporaryObject(screenComponent, testCase)
        verify(screen)
    }

    function child(name) {
        const found = findChild(screen, name)
        verify(found, name)
        return found
    }

    function positionLine() { return child("positionLine").text }
    function swipeDeck() { return findChild(screen, "swipeDeck") }
    function stashedFirst() {
        return AppScope.stash.count > 0 ? AppScope.stash.entryAt(0).item.idText : ""
    }

    function waitForCurrent(id) {
        tryVerify(() => TestEnv.deck.deck.hasCurrent && TestEnv.deck.deck.current.idText === id, 3000,
                  "current card " + id)
    }

    // Both ways of leaving a card to the right stash it and give a tap; both ways to
    // the left only move on. Cards here: 103 on top, then 102, then 101.
    function test_swipeOutcome_data() {
        return [
            { tag: "QUIB button", how: "quibButton", stashed: true },
            { tag: "NOPE button", how: "nopeButton", stashed: false },
            { tag: "drag right", how: "dragRight", stashed: true },
            { tag: "drag left", how: "dragLeft", stashed: false },
            { tag: "right arrow", how: "keyRight", stashed: true },
            { tag: "left arrow", how: "keyLeft", stashed: false },
        ]
    }

    function test_swipeOutcome(data) {
        TestEnv.deck.showItems([101, 102, 103])
        waitForCurrent("103")
        const haptics = TestEnv.hapticCount
        const stashCount = AppScope.stash.count
        const deck = swipeDeck()
        verify(deck)
        if (data.how === "dragRight" || data.how === "dragLeft") {
            const sign = data.how === "dragRight" ? 1 : -1
            const x = deck.width / 2
            mousePress(deck, x, 100)
            mouseMove(deck, x + sign * 60, 110, 20, Qt.LeftButton)
            mouseMove(deck, x + sign * 130, 120, 20, Qt.LeftButton)
            mouseRelease(deck, x + sign * 130, 120, Qt.LeftButton, Qt.NoModifier, 200)
        } else if (data.how === "keyRight") {
            keyClick(Qt.Key_Right)
        } else if (data.how === "keyLeft") {
            keyClick(Qt.Key_Left)
        } else {
            mouseClick(child(data.how))
        }
        // Nothing happens before the card has flown off.
        compare(TestEnv.deck.deck.current.idText, "103")
        waitForCurrent("102")
        compare(TestEnv.deck.deck.cardCount, 2)
        if (data.stashed) {
            compare(TestEnv.hapticCount, haptics + 1)
            compare(stashedFirst(), "103")
        } else {
            compare(TestEnv.hapticCount, haptics)
            compare(AppScope.stash.count, stashCount)
            verify(!AppScope.stash.containsItem(TestEnv.deck.item(103)))
        }
        // The next card is on top, at rest, asking again.
        tryVerify(() => swipeDeck() && swipeDeck() !== deck)
        compare(screen._dragProgress, 0)
        compare(screen._topItem.idText, "102")
        compare(screen._nextItem.idText, "101")
    }

    function test_dragShowsTheStampForWhereTheCardWouldGo() {
        TestEnv.deck.showItems([201])
        waitForCurrent("201")
        const deck = swipeDeck()
        const x = deck.width / 2
        mousePress(deck, x, 100)
        mouseMove(deck, x + 55, 100, 20, Qt.LeftButton)
        compare(screen._dragProgress, 0.5)
        mouseMove(deck, x - 22, 100, 20, Qt.LeftButton)
        compare(screen._dragProgress, -0.2)
        // Let go short and slow: it springs back, keeping the last value until rest.
        mouseRelease(deck, x - 22, 100, Qt.LeftButton, Qt.NoModifier, 200)
        compare(screen._dragProgress, -0.2)
        tryCompare(screen, "_dragProgress", 0)
        compare(TestEnv.deck.deck.current.idText, "201")
    }

    // At rest the deck draws nothing under the top card, so the card's black is not
    // drawn, nor the NOPE button's (nothing lies under it). From the card's first
    // movement the next card and the outlines are drawn beneath it and it may pass
    // under the buttons, so both are black all over until it is back at rest.
    function test_movingCardCoversWhatIsUnderIt() {
        TestEnv.deck.showItems([211, 212])
        waitForCurrent("212")
        const deck = swipeDeck()
        const card = findChild(deck, "deckTopCard")
        const nope = child("nopeButton")
        verify(!card.covers)
        verify(!nope.opaque)
        const x = deck.width / 2
        mousePress(deck, x, 100)
        mouseMove(deck, x + 30, 100, 20, Qt.LeftButton)
        verify(card.covers)
        verify(nope.opaque)
        mouseRelease(deck, x + 30, 100, Qt.LeftButton, Qt.NoModifier, 200)
        verify(card.covers)
        tryVerify(() => !card.covers)
        verify(!nope.opaque)
    }

    function test_stampFollowsProgress_data() {
        return [
            { tag: "at rest", p: 0, text: "QUIB?", color: "#c6ff00", size: 22, opacity: 1 },
            { tag: "just right", p: 0.149, text: "QUIB?", color: "#c6ff00", size: 22, opacity: 1 },
            { tag: "just left", p: -0.149, text: "QUIB?", color: "#c6ff00", size: 22, opacity: 1 },
            { tag: "right", p: 0.15, text: "QUIB", color: "#c6ff00", size: 34, opacity: 0.15 },
            { tag: "left", p: -0.6, text: "NOPE", color: "#ff3b30", size: 34, opacity: 0.6 },
            { tag: "full right", p: 1, text: "QUIB", color: "#c6ff00", size: 34, opacity: 1 },
            { tag: "full left", p: -1, text: "NOPE", color: "#ff3b30", size: 34, opacity: 1 },
        ]
    }

    function test_stampFollowsProgress(data) {
        const card = createTemporaryObject(topCardComponent, testCase,
                                           { item: TestEnv.deck.item(7), progress: data.p })
        tryVerify(() => findChild(card, "deckStamp"))
        const stamp = findChild(card, "deckStamp")
        compare(stamp.text, data.text)
        compare(String(stamp.stampColor), data.color)
        compare(stamp.size, data.size)
        fuzzyCompare(stamp.opacity, data.opacity, 0.0001)
    }

    function test_buttonsNeedACard() {
        compare(TestEnv.deck.deck.hasCurrent, false)
        const nope = child("nopeButton")
        const quib = child("quibButton")
        compare(nope.action, null)
        compare(quib.action, null)
        compare(nope.opacity, 0.4)
        compare(quib.opacity, 0.4)
        verify(child("deckSpinner").visible)
        mouseClick(quib)
        keyClick(Qt.Key_Right)
        wait(300)
        compare(TestEnv.deck.randomCalls, 0)

        TestEnv.deck.showItems([301])
        waitForCurrent("301")
        verify(typeof nope.action === "function")
        compare(quib.opacity, 1)
    }

    function test_lastCardRightLeavesTheSpinnerUntilMoreCome() {
        TestEnv.deck.showItems([401])
        waitForCurrent("401")
        TestEnv.deck.setHold(true)
        mouseClick(child("quibButton"))
        tryCompare(TestEnv.deck.deck, "hasCurrent", false, 3000)
        compare(stashedFirst(), "401")
        compare(positionLine(), "—")
        verify(child("deckSpinner").visible)
        verify(!child("deckFailure").visible)
        compare(child("quibButton").action, null)
        TestEnv.deck.supplyRandom([402, 403, 404, 405])
        TestEnv.deck.releaseAll()
        tryVerify(() => TestEnv.deck.heldCount > 0 || TestEnv.deck.deck.hasCurrent, 3000)
        TestEnv.deck.setHold(false)
        TestEnv.deck.releaseAll()
        waitForCurrent("402")
        verify(typeof child("quibButton").action === "function")
    }

    function test_positionLine() {
        compare(positionLine(), "—")
        TestEnv.deck.showItems([501])
        waitForCurrent("501")
        compare(positionLine(), "#501")
        TestEnv.deck.setTotal(5678)
        TestEnv.deck.start()
        tryCompare(TestEnv.deck.deck, "hasTotal", true, 3000)
        compare(positionLine(), "501 / 5678")
    }

    function test_orderBlock() {
        TestEnv.deck.showItems([601])
        waitForCurrent("601")
        const line = child("orderLine")
        const block = child("orderBlock")
        compare(line.text, "RANDOM")
        compare(block.Accessible.name, "Order: RANDOM. Tap to switch.")
        TestEnv.deck.setHold(true)
        mouseClick(block)
        compare(TestEnv.deck.deck.mode, 1)
        compare(line.text, "NEWEST")
        compare(block.Accessible.name, "Order: NEWEST. Tap to switch.")
        // The deck starts over in the new order: spinner until its first card.
        compare(positionLine(), "—")
        verify(child("deckSpinner").visible)
        mouseClick(block)
        compare(TestEnv.deck.deck.mode, 0)
        compare(line.text, "RANDOM")
    }

    // The keyboard focus on the order block shows its ring and moves nothing: the
    // ring and the tip sit over the block, not in the column of its lines.
    function test_focusedOrderBlockKeepsTheHeader() {
        TestEnv.deck.showItems([611])
        waitForCurrent("611")
        const block = child("orderBlock")
        const lines = [child("positionLine"), child("orderLine")]
        const at = () => [block.y, block.height].concat(lines.map(l => l.mapToItem(screen, 0, 0).y))
        const before = at()
        block.forceActiveFocus(Qt.TabFocusReason)
        verify(block.activeFocus)
        waitForRendering(screen)
        compare(at(), before)
    }

    // The arrow keys put the focus on the card that comes up, named with what became
    // of the one before it, so a screen reader says both.
    function test_arrowKeysNameWhatBecameOfTheCard() {
        // The name, then the card's format or date where it has one; never a bare ", ".
        const named = (head) => {
            const name = screen._shownCard.Accessible.name
            return (name === head || name.startsWith(head + ", ")) && !name.endsWith(", ")
        }
        TestEnv.deck.showItems([121, 122, 123])
        waitForCurrent("123")
        keyClick(Qt.Key_Right)
        waitForCurrent("122")
        tryVerify(() => screen._shownCard && screen._shownCard.activeFocus)
        verify(named("Stashed QUIB 123. Next: QUIB 122"),
               screen._shownCard.Accessible.name)
        keyClick(Qt.Key_Left)
        waitForCurrent("121")
        tryVerify(() => screen._shownCard && screen._shownCard.activeFocus)
        verify(named("Skipped QUIB 122. Next: QUIB 121"),
               screen._shownCard.Accessible.name)
        // Once the focus moves on, the card is named by itself again.
        child("nopeButton").forceActiveFocus(Qt.TabFocusReason)
        verify(named("QUIB 121"), screen._shownCard.Accessible.name)
    }

    function test_failureText_data() {
        // The deck names the service its own client talks to: the fixture's scripted one.
        const host = "QUIB.TEST"
        const of = (n) => "x".repeat(n)
        return [
            { tag: "short", text: "Connection refused", shown: "CONNECTION REFUSED" },
            { tag: "120 chars", text: of(120), shown: of(120).toUpperCase() },
            { tag: "121 chars", text: of(121), shown: "COULD NOT REACH " + host },
        ]
    }

    function test_failureText(data) {
        TestEnv.deck.failRandom(data.text)
        TestEnv.deck.start()
        tryCompare(TestEnv.deck.deck, "hasError", true, 3000)
        const failure = child("deckFailure")
        tryVerify(() => failure.visible)
        verify(!child("deckSpinner").visible)
        compare(child("failureText").text, data.shown)
        compare(positionLine(), "—")
        compare(child("quibButton").action, null)
    }

    function test_retryGoesBackToTheSpinner() {
        TestEnv.deck.failRandom("Bad reply: no items")
        TestEnv.deck.start()
        tryVerify(() => child("deckFailure").visible, 3000)
        const retry = child("retryButton")
        compare(retry.opacity, 1)
        TestEnv.deck.setHold(true)
        mouseClick(retry)
        tryVerify(() => !TestEnv.deck.deck.hasError, 3000)
        verify(child("deckSpinner").visible)
        verify(!child("deckFailure").visible)
        TestEnv.deck.supplyRandom([701, 702, 703, 704])
        TestEnv.deck.setHold(false)
        TestEnv.deck.releaseAll()
        waitForCurrent("701")
    }

    function test_failureWithCardsLeftIsNotShown() {
        TestEnv.deck.showItems([801, 802])
        waitForCurrent("802")
        mouseClick(child("nopeButton"))
        waitForCurrent("801")
        tryCompare(TestEnv.deck.deck, "hasError", true, 3000)
        verify(swipeDeck())
        compare(findChild(screen, "deckFailure"), null)
    }

    // A link puts another item on top while a card is flying: the flying card is
    // neither stashed nor skipped, and shows again under the new top card.
    function test_itemShownDuringAFling() {
        TestEnv.deck.showItems([901, 902])
        waitForCurrent("902")
        const haptics = TestEnv.hapticCount
        const stashCount = AppScope.stash.count
        mouseClick(child("quibButton"))
        compare(screen._dragProgress, 1)
        TestEnv.deck.showItems([999])
        compare(screen._dragProgress, 0)
        wait(450)
        compare(TestEnv.deck.deck.current.idText, "999")
        compare(TestEnv.deck.deck.second.idText, "902")
        compare(TestEnv.deck.deck.cardCount, 3)
        compare(TestEnv.hapticCount, haptics)
        compare(AppScope.stash.count, stashCount)
        verify(!AppScope.stash.containsItem(TestEnv.deck.item(902)))
        compare(screen._topItem.idText, "999")
        compare(screen._nextItem.idText, "902")
        verify(swipeDeck().nextCard !== null)
        verify(!swipeDeck()._busy)
    }
}
