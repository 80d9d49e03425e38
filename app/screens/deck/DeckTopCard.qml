import QtQuick
import Quib

// The deck's top card: the item's frame with a stamp that tells what letting go
// would do, growing with the drag.
ItemFrame {
    id: card
    property real progress: 0
    readonly property real _strength: Math.abs(progress)
    readonly property bool _atRest: _strength < 0.15

    borderColor: Theme.white
    fit: "contain"
    compact: false
    // With Alt held a press is not a swipe: it drags the item out of the program.
    DragOut {
        item: card.item
        pictureShown: card.imageStatus === ItemImage.Ready
        acceptedModifiers: Qt.AltModifier
    }

    // The body below reaches this file's ids, which the linter of this Qt cannot see
    // from inside a component that another file loads.
    // qmllint disable unqualified
    stamp: Component {
        Stamp {
            objectName: "deckStamp"
            text: card._atRest ? "QUIB?" : (card.progress > 0 ? "QUIB" : "NOPE")
            stampColor: card._atRest || card.progress > 0 ? Theme.accent : Theme.failure
            size: card._atRest ? 22 : 34
            opacity: card._atRest ? 1 : card._strength
        }
    }
    // qmllint enable unqualified
}
