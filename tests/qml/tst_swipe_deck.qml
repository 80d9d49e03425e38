pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Quib

TestCase {
    id: testCase
    name: "SwipeDeck"
    width: 700
    height: 800
    visible: true
    when: windowShown

    property var events: []

    function record(text) {
        const copy = events.slice()
        copy.push(text)
        events = copy
    }

    Component {
        id: controllerComponent
        SwipeDeckController {}
    }

    Component {
        id: deckComponent
        SwipeDeck {
            x: 150
            y: 150
            width: 400
            height: 500
            threshold: 110
            topCard: Component { Rectangle { color: "white" } }
            onSwiped: (direction) => testCase.record("swiped " + direction)
            onProgress: (value) => testCase.record("progress " + value)
        }
    }

    Component {
        id: loaderComponent
        // Like the deck screen's card area: a bound component needs a ComponentSlot.
        ComponentSlot { x: 150; y: 150; width: 400; height: 500; fillWidth: true; fillHeight: true }
    }

    function init() {
        events = []
    }

    function makeDeck(properties) {
        const deck = createTemporaryObject(deckComponent, testCase, properties || {})
        verify(deck)
        return deck
    }

    // Presses at `from`, moves through `path` ([x, y, delayMs] steps), releases at
    // the last point after `releaseDelay` ms. Coordinates are in the deck's frame,
    // which never moves: only the card inside it does.
    function drag(deck, from, path, releaseDelay) {
        mousePress(deck, from[0], from[1])
        for (const step of path)
            mouseMove(deck, step[0], step[1], step[2], Qt.LeftButton)
        const last = path[path.length - 1]
        mouseRelease(deck, last[0], last[1], Qt.LeftButton, Qt.NoModifier, releaseDelay)
    }

    function swipedEvents() {
        return events.filter(e => e.startsWith("swiped"))
    }

    function waitIdle(deck) {
        tryCompare(deck, "_busy", false, 3000)
    }

    // Release rules: distance strictly past the threshold decides by its sign;
    // otherwise speed strictly past 900 px/s decides by its sign; only x counts.
    function test_release_data() {
        return [
            // Held still at exactly the threshold: no speed, not past it.
            { tag: "110 px, still", from: [100, 250],
              path: [[150, 250, 20], [210, 250, 20]], releaseDelay: 300, swiped: [] },
            { tag: "111 px, still", from: [100, 250],
              path: [[150, 250, 20], [211, 250, 20]], releaseDelay: 300, swiped: ["swiped 1"] },
            { tag: "-111 px, still", from: [300, 250],
              path: [[250, 250, 20], [189, 250, 20]], releaseDelay: 300, swiped: ["swiped 0"] },
            // Ends 40 px right but moving left fast.
            { tag: "40 px right, fast to the left", from: [100, 250],
              path: [[200, 250, 200], [170, 250, 10], [140, 250, 10]], releaseDelay: 10,
              swiped: ["swiped 0"] },
            // Ends 150 px left while moving right fast: the distance wins.
            { tag: "150 px left, fast to the right", from: [300, 250],
              path: [[100, 250, 200], [130, 250, 10], [150, 250, 10]], releaseDelay: 10,
              swiped: ["swiped 0"] },
            // A quick flick that stays short of the threshold.
            { tag: "60 px, fast to the right", from: [100, 250],
              path: [[130, 250, 10], [160, 250, 10]], releaseDelay: 10, swiped: ["swiped 1"] },
            // Slow and short: back to rest.
            { tag: "60 px, slowly", from: [100, 250],
              path: [[130, 250, 150], [160, 250, 150]], releaseDelay: 150, swiped: [] },
            // Very fast vertically, hardly at all sideways.
            { tag: "vertical flick", from: [200, 50],
              path: [[203, 250, 10], [205, 450, 10]], releaseDelay: 10, swiped: [] },
        ]
    }

    function test_release(data) {
        const deck = makeDeck()
        drag(deck, data.from, data.path, data.releaseDelay)
        verify(deck._busy, "a release always starts an animation")
        waitIdle(deck)
        compare(swipedEvents(), data.swiped)
        compare(events[events.length - 1], "progress 0")
        compare(deck._offsetX, 0)
        compare(deck._offsetY, 0)
    }

    function test_dragFollowsPointerInBothAxesAndClampsProgress() {
        const deck = makeDeck()
        mousePress(deck, 50, 100)
        mouseMove(deck, 100, 130, 20, Qt.LeftButton)
        compare(deck._offsetX, 50)
        compare(deck._offsetY, 30)
        compare(events, ["progress " + 50 / 110])
        mouseMove(deck, 200, 160, 20, Qt.LeftButton)
        mouseMove(deck, 350, 160, 20, Qt.LeftButton)
        compare(deck._offsetX, 300)
        compare(events[events.length - 1], "progress 1")
        for (const e of events)
            verify(Number(e.split(" ")[1]) <= 1, e)
        mouseMove(deck, 50 - 400, 160, 20, Qt.LeftButton)
        compare(events[events.length - 1], "progress -1")
        mouseRelease(deck, 50 - 400, 160, Qt.LeftButton, Qt.NoModifier, 20)
        waitIdle(deck)
    }

    Component {
        id: pressableCardComponent
        Rectangle {
            color: "white"
            MouseArea {
                anchors.fill: parent
                onPressed: testCase.record("card pressed")
            }
        }
    }

    // A press with Alt held is the card's (it drags the item out), not a swipe.
    function test_altPressGoesToTheCard_data() {
        return [
            { tag: "plain", modifiers: Qt.NoModifier, offset: 80, card: false },
            { tag: "alt", modifiers: Qt.AltModifier, offset: 0, card: true },
        ]
    }
    function test_altPressGoesToTheCard(data) {
        const deck = makeDeck({ topCard: pressableCardComponent })
        mousePress(deck, 50, 100, Qt.LeftButton, data.modifiers)
        mouseMove(deck, 130, 100, 20, Qt.LeftButton)
        compare(deck._offsetX, data.offset)
        compare(events.includes("card pressed"), data.card)
        mouseRelease(deck, 130, 100, Qt.LeftButton, data.modifiers, 20)
        waitIdle(deck)
    }

    function test_flingReportsInOrderAfterItsRun() {
        const deck = makeDeck()
        const controller = createTemporaryObject(controllerComponent, testCase)
        deck.controller = controller
        const started = Date.now()
        controller.swipe(SwipeDeck.ToRight)
        compare(events, ["progress 1"])
        tryVerify(() => swipedEvents().length === 1, 3000)
        verify(Date.now() - started >= 240, "the fly-off runs its full 260 ms")
        compare(events, ["progress 1", "swiped 1", "progress 0"])
        // The deck reset itself before reporting.
        compare(deck._offsetX, 0)
        verify(!deck._busy)
    }

    function test_springBackReportsOnlyItsEnd() {
        const deck = makeDeck()
        drag(deck, [100, 250], [[140, 250, 30], [180, 250, 30]], 300)
        const dragged = events.slice()
        compare(dragged[dragged.length - 1], "progress " + 80 / 110)
        wait(120)
        compare(events, dragged)
        waitIdle(deck)
        compare(events, dragged.concat(["progress 0"]))
    }

    function test_busyDeckIgnoresDragsReleasesAndFlings() {
        const deck = makeDeck()
        const controller = createTemporaryObject(controllerComponent, testCase)
        deck.controller = controller
        controller.swipe(SwipeDeck.ToLeft)
        controller.swipe(SwipeDeck.ToRight)
        controller.swipe(SwipeDeck.ToLeft)
        drag(deck, [100, 250], [[300, 250, 10], [350, 250, 10]], 10)
        waitIdle(deck)
        wait(300)
        compare(events, ["progress -1", "swiped 0", "progress 0"])
    }

    function test_swipeWithoutDeckDoesNothing() {
        const controller = createTemporaryObject(controllerComponent, testCase)
        controller.swipe(SwipeDeck.ToRight)
        const deck = makeDeck({ controller: controller })
        deck.destroy()
        wait(0)
        compare(controller._attached, null)
        controller.swipe(SwipeDeck.ToRight)
        wait(300)
        compare(events, [])
    }

    function test_flingTargets_data() {
        return [
            { tag: "400 wide, right", width: 400, direction: SwipeDeck.ToRight, x: 600, y: 40 },
            { tag: "300 wide, left", width: 300, direction: SwipeDeck.ToLeft, x: -500, y: -40 },
            { tag: "unsized, right", width: 0, direction: SwipeDeck.ToRight, x: 600, y: 40 },
            { tag: "unsized, left", width: 0, direction: SwipeDeck.ToLeft, x: -600, y: -40 },
        ]
    }

    function test_flingTargets(data) {
        const deck = makeDeck({ width: data.width, height: data.width === 0 ? 0 : 500 })
        const controller = createTemporaryObject(controllerComponent, testCase)
        deck.controller = controller
        let furthestX = 0
        let furthestY = 0
        deck._offsetXChanged.connect(() => {
            if (Math.abs(deck._offsetX) > Math.abs(furthestX)) furthestX = deck._offsetX
        })
        deck._offsetYChanged.connect(() => {
            if (Math.abs(deck._offsetY) > Math.abs(furthestY)) furthestY = deck._offsetY
        })
        controller.swipe(data.direction)
        tryVerify(() => swipedEvents().length === 1, 3000)
        fuzzyCompare(furthestX, data.x, 0.001)
        fuzzyCompare(furthestY, data.y, 0.001)
    }

    function test_flingKeepsTheDraggedVerticalOffset() {
        const deck = makeDeck()
        let lastY = 0
        deck._offsetYChanged.connect(() => { if (deck._offsetY !== 0) lastY = deck._offsetY })
        drag(deck, [100, 100], [[180, 130, 20], [260, 160, 20]], 300)
        tryVerify(() => swipedEvents().length === 1, 3000)
        fuzzyCompare(lastY, 60 + 40, 0.001)
    }

    function test_replacedMidFlightReportsNothing() {
        const loader = createTemporaryObject(loaderComponent, testCase)
        const controller = createTemporaryObject(controllerComponent, testCase)
        loader.sourceComponent = deckComponent
        const first = loader.item
        first.controller = controller
        controller.swipe(SwipeDeck.ToRight)
        compare(events, ["progress 1"])
        loader.sourceComponent = null
        loader.sourceComponent = deckComponent
        const second = loader.item
        second.controller = controller
        wait(0)
        compare(controller._attached, second, "the old deck's removal leaves the new one attached")
        wait(450)
        compare(events, ["progress 1"])
        controller.swipe(SwipeDeck.ToLeft)
        tryVerify(() => swipedEvents().length === 1, 3000)
        compare(events, ["progress 1", "progress -1", "swiped 0", "progress 0"])
    }

    function test_changingControllerMovesTheAttachment() {
        const first = createTemporaryObject(controllerComponent, testCase)
        const second = createTemporaryObject(controllerComponent, testCase)
        const deck = makeDeck({ controller: first })
        compare(first._attached, deck)
        deck.controller = second
        compare(first._attached, null)
        compare(second._attached, deck)
        first.swipe(SwipeDeck.ToRight)
        compare(events, [])
        second.swipe(SwipeDeck.ToRight)
        compare(events, ["progress 1"])
        waitIdle(deck)
    }

    Component {
        id: nextCardComponent
        Rectangle { objectName: "nextCard"; color: "grey" }
    }

    // The next card and the middle of the outlines lie under the top card at rest,
    // so they are not drawn then (the next card stays made and visible: a picture on
    // it keeps loading, and is there at once); they are drawn from the first
    // movement of the top card until it is back.
    function test_underTheTopCardDrawnOnlyWhileItMoves() {
        const deck = makeDeck({ nextCard: nextCardComponent })
        const layer = findChild(deck, "nextLayer")
        const next = findChild(deck, "nextCard")
        const outlines = findChild(deck, "outlines")
        verify(layer && next && outlines)
        verify(next.visible)
        compare(layer.opacity, 0)
        verify(!outlines.visible)
        mousePress(deck, 50, 100)
        mouseMove(deck, 60, 100, 20, Qt.LeftButton)
        compare(layer.opacity, 1)
        verify(outlines.visible)
        mouseRelease(deck, 60, 100, Qt.LeftButton, Qt.NoModifier, 20)
        compare(layer.opacity, 1)
        waitIdle(deck)
        compare(layer.opacity, 0)
        verify(!outlines.visible)
        verify(next.visible)
    }
}
