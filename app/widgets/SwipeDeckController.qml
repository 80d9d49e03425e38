import QtQml

// The owner's handle on whichever deck is showing: buttons and keys fling the top
// card through it. Decks attach themselves when created and detach when removed;
// the owner creates one controller and keeps it.
QtObject {
    // The deck currently driven, or null.
    property var _attached: null

    // direction: SwipeDeck.ToLeft or SwipeDeck.ToRight. Nothing happens without an
    // attached deck, or while that deck's card is already moving.
    function swipe(direction) {
        if (_attached)
            _attached._fling(direction)
    }
}
