pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The deck's top card: the item's frame with a stamp that tells what letting go
// would do, growing with the drag. One stop of the Tab chain; a left press is the
// swipe's, so only keys, a screen reader, a right click and a drag-out act on it here.
Pressable {
    id: card
    property var item
    property real progress: 0
    readonly property int imageStatus: frame.imageStatus
    readonly property real _strength: Math.abs(progress)
    readonly property bool _atRest: _strength < 0.15

    // Whether the card hides what lies under it. At rest nothing does: the deck
    // draws nothing under its resting place, so the card's black need not be drawn.
    property bool covers: true

    tappable: false
    hasMenu: true
    focusInset: -4

    ItemFrame {
        id: frame
        anchors.fill: parent
        color: card.covers ? Theme.black : "transparent"
        item: card.item
        borderColor: Theme.white
        fit: ItemImage.Contain
        compact: false
        stamp: Component {
            Stamp {
                objectName: "deckStamp"
                text: card._atRest ? "QUIB?" : (card.progress > 0 ? "QUIB" : "NOPE")
                stampColor: card._atRest || card.progress > 0 ? Theme.accent : Theme.failure
                size: card._atRest ? 22 : 34
                opacity: card._atRest ? 1 : card._strength
            }
        }
    }
    // With Alt held a press is not a swipe: it drags the item out of the program.
    DragOut {
        item: card.item
        pictureShown: card.imageStatus === ItemImage.Ready
        acceptedModifiers: Qt.AltModifier
    }
}
