pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The first tab: the service's images as a pile of cards. Swipe (or tap QUIB) to
// stash the top card, swipe left (or NOPE) to skip it. Left and right arrow keys
// do the same as the buttons while this tab is shown and no text field has focus.
Item {
    id: screen

    // The controller this screen shows; the application's own unless a test gives another.
    property DeckController deck: AppScope.deck

    // Last progress reported by the swipe deck, −1..1.
    property real _dragProgress: 0
    readonly property bool _hasCard: !!deck && deck.hasCurrent

    // The items on show. The controller tells when the card at either place changes,
    // so anything else it announces leaves the cards alone.
    property var _topItem: null
    property var _nextItem: null
    // The swipe deck on show, if any.
    property var _shownDeck: null
    // Whether its top card is away from its place: only then may it lie under the
    // buttons (a card dragged or flying over them).
    readonly property bool _cardMoving: !!_shownDeck && !_shownDeck.atRest

    // What a screen reader calls the card area: the top card's number and format and,
    // right after a swipe, what became of the card before it. The note of the swipe
    // is said once and dropped when the focus leaves the card.
    property string cardName: ""
    property string _outcome: ""
    // The top card on show, which takes the keyboard focus in the card area.
    property var _shownCard: null
    function _nameCard() {
        const now = _topItem ? ItemText.spokenName(_topItem)
                             : deck && deck.hasError ? "No cards" : "Loading cards"
        cardName = _outcome ? _outcome + ". Next: " + now : now
        _outcome = ""
    }

    function _syncNext() {
        _nextItem = deck && deck.cardCount > 1 ? deck.second : null
    }
    // A new top card gets a fresh deck, and the old one, even mid-flight, reports
    // nothing more.
    function _syncTop() {
        // A card that had the keyboard focus hands it to the one that replaces it,
        // so a screen reader says what happened and which card came up.
        const hadFocus = cardArea.activeFocus
        _shownCard = null
        _topItem = deck && deck.hasCurrent ? deck.current : null
        _nameCard()
        // A fresh deck is at rest, whatever the one before it last reported.
        _dragProgress = 0
        if (_shownDeck)
            _shownDeck._remove()
        _shownDeck = null
        cardArea.sourceComponent = null
        cardArea.sourceComponent = _topItem ? deckComponent : emptyComponent
        if (hadFocus)
            _focusCard()
    }
    function _focusCard() {
        if (_shownCard)
            _shownCard.forceActiveFocus(Qt.OtherFocusReason)
        else
            cardArea.forceActiveFocus(Qt.OtherFocusReason)
    }
    function _sync() {
        _syncNext()
        _syncTop()
    }

    function _onSwiped(direction) {
        if (_topItem)
            _outcome = (direction === SwipeDeck.ToRight ? "Stashed QUIB " : "Skipped QUIB ") + _topItem.idText
        if (direction === SwipeDeck.ToRight)
            deck.keep()
        else
            deck.skip()
    }

    function nope() { swipeController.swipe(SwipeDeck.ToLeft) }
    function quib() { swipeController.swipe(SwipeDeck.ToRight) }
    // The arrow keys act on the card, so the keyboard focus goes there: a screen
    // reader then says which card went and which one came up.
    function _byKey(swipe) {
        if (_shownCard && !_shownCard.activeFocus)
            _shownCard.forceActiveFocus(Qt.ShortcutFocusReason)
        swipe()
    }

    function _textHasFocus() {
        const focused = screen.Window.activeFocusItem
        return !!focused && "cursorPosition" in focused
    }

    Component.onCompleted: _sync()
    onDeckChanged: _sync()

    Connections {
        target: screen.deck
        function onCurrentChanged() { screen._syncTop() }
        function onSecondChanged() { screen._syncNext() }
    }

    SwipeDeckController { id: swipeController }

    Shortcut {
        sequence: "Left"
        enabled: screen.visible && screen._hasCard && !screen._textHasFocus()
        onActivated: screen._byKey(screen.nope)
    }
    Shortcut {
        sequence: "Right"
        enabled: screen.visible && screen._hasCard && !screen._textHasFocus()
        onActivated: screen._byKey(screen.quib)
    }

    Component {
        id: deckComponent
        SwipeDeck {
            id: swipeDeck
            objectName: "swipeDeck"
            Component.onCompleted: screen._shownDeck = swipeDeck
            controller: swipeController
            threshold: 110
            topCard: Component {
                DeckTopCard {
                    id: topCard
                    objectName: "deckTopCard"
                    item: screen._topItem
                    progress: screen._dragProgress
                    covers: !swipeDeck.atRest
                    Component.onCompleted: screen._shownCard = topCard
                    // Read as the card. For a screen reader: pressing keeps the card
                    // (as QUIB does), increase keeps and decrease skips it (as the
                    // arrow keys do).
                    onActiveFocusChanged: if (!activeFocus && screen._shownCard === topCard) screen._nameCard()
                    Accessible.name: screen.cardName
                    Accessible.description: "Right arrow stashes it, left arrow skips it"
                    Accessible.onIncreaseAction: screen.quib()
                    Accessible.onDecreaseAction: screen.nope()
                    onActivated: screen.quib()
                    onMenuRequested: AppScope.navigator.showActions(screen._topItem)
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
            fit: ItemImage.Contain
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

        ComponentSlot {
            id: cardArea
            objectName: "cardArea"
            fillWidth: true
            fillHeight: true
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
                opaque: screen._cardMoving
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
