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

    // How deep inside its edge the card has to hide what lies under it; 0: all of it.
    // Beneath the card at rest lie only the deck's outlines near its edge, over the
    // window's black, so its black is then drawn as a band that deep, not all over.
    property real coverDepth: 0

    tappable: false
    hasMenu: true
    focusInset: -4

    // Starts under the frame's outline, so the outline's soft edges lie over black.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        visible: card.coverDepth > 0
        radius: 3
        color: "transparent"
        border.width: Math.min(card.coverDepth, Math.min(width, height) / 2)
        border.color: Theme.black
        antialiasing: true
    }
    ItemFrame {
        id: frame
        anchors.fill: parent
        color: card.coverDepth > 0 ? "transparent" : Theme.black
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
