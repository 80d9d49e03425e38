import QtQuick
import Quib

// The first tab: the service's images as a pile of cards. Swipe (or tap QUIB) to
// stash the top card, swipe left (or NOPE) to skip it. Left and right arrow keys
// do the same as the buttons while this tab is shown and no text field has focus.
Item {
    id: screen

    // The controllers this screen shows; the application's own unless a test gives others.
    property DeckController deck: AppScope.deck
    property StashStore stash: AppScope.stash

    // Last progress reported by the swipe deck, −1..1.
    property real _dragProgress: 0
    readonly property bool _hasCard: !!deck && deck.hasCurrent

    // The items on show, replaced only when the id at their place changes, so a
    // notification that leaves the top card alone does not rebuild it.
    property string _topKey: ""
    property var _topItem: null
    property string _nextKey: ""
    property var _nextItem: null

    // The deck is keyed by the top item's id: a new top card gets a fresh deck,
    // and the old one, even mid-flight, reports nothing more.
    function _sync() {
        const topKey = _hasCard ? deck.current.idText : ""
        const nextKey = _hasCard && deck.cardCount > 1 ? deck.second.idText : ""
        if (nextKey !== _nextKey) {
            _nextKey = nextKey
            _nextItem = nextKey === "" ? null : deck.second
        }
        if (topKey !== _topKey || cardArea.sourceComponent === null) {
            _topKey = topKey
            _topItem = topKey === "" ? null : deck.current
            // A fresh deck is at rest, whatever the one before it last reported.
            _dragProgress = 0
            const old = cardArea.item
            if (old && old._remove)
                old._remove()
            cardArea.sourceComponent = null
            cardArea.sourceComponent = topKey === "" ? emptyComponent : deckComponent
        }
    }

    function _onSwiped(direction) {
        const card = deck.hasCurrent ? deck.current : null
        if (card && direction === SwipeDeck.ToRight) {
            HapticFeedback.mediumImpact()
            // Not waited for: the stash holds the item at once; saving goes on behind.
            if (stash)
                stash.addTask(card)
        }
        deck.advance()
    }

    function nope() { swipeController.swipe(SwipeDeck.ToLeft) }
    function quib() { swipeController.swipe(SwipeDeck.ToRight) }

    function _textHasFocus() {
        const focused = screen.Window.activeFocusItem
        return !!focused && focused.cursorPosition !== undefined
    }

    Component.onCompleted: _sync()
    onDeckChanged: _sync()

    Connections {
        target: screen.deck
        function onChanged() { screen._sync() }
    }

    SwipeDeckController { id: swipeController }

    Shortcut {
        sequence: "Left"
        enabled: screen.visible && screen._hasCard && !screen._textHasFocus()
        onActivated: screen.nope()
    }
    Shortcut {
        sequence: "Right"
        enabled: screen.visible && screen._hasCard && !screen._textHasFocus()
        onActivated: screen.quib()
    }

    Component {
        id: deckComponent
        SwipeDeck {
            objectName: "swipeDeck"
            controller: swipeController
            threshold: 110
            topCard: Component {
                DeckTopCard {
                    item: screen._topItem
                    progress: screen._dragProgress
                }
            }
            nextCard: screen._nextItem ? nextComponent : null
            onSwiped: (direction) => screen._onSwiped(direction)
            onProgress: (value) => screen._dragProgress = value
        }
    }

    Component {
        id: nextComponent
        ItemFrame {
            item: screen._nextItem
            borderColor: Theme.white
            fit: "contain"
            compact: false
        }
    }

    Component {
        id: emptyComponent
        EmptyDeck { deck: screen.deck }
    }

    Column {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        spacing: 0

        DeckHeader {
            id: header
            width: parent.width
            deck: screen.deck
        }

        Item { width: 1; height: 22 }

        Loader {
            id: cardArea
            objectName: "cardArea"
            width: parent.width
            height: Math.max(0, layout.height - header.height - 22 - 20 - buttons.height - 12
                             - hint.height)
        }

        Item { width: 1; height: 20 }

        // Placed by hand rather than by a Row, so both buttons sit where they belong
        // from the first event on, before any layout pass.
        Item {
            id: buttons
            readonly property real spacing: 12
            width: parent.width
            height: 72

            BrutalButton {
                objectName: "nopeButton"
                width: (buttons.width - buttons.spacing) / 2
                height: 72
                fontSize: 30
                label: "NOPE"
                icon: "cross"
                action: screen._hasCard ? screen.nope : null
            }
            BrutalButton {
                objectName: "quibButton"
                x: buttons.width - width
                width: (buttons.width - buttons.spacing) / 2
                height: 72
                fontSize: 30
                label: "QUIB"
                icon: "check"
                iconTrailing: true
                primary: true
                action: screen._hasCard ? screen.quib : null
            }
        }

        Item { width: 1; height: 12 }

        CaptionText {
            id: hint
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "SWIPE OR TAP · QUIB = STASH · NOPE = NEXT"
        }
    }
}
