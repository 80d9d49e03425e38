import QtQuick
import Quib

// An empty card outline peeking out from under the deck: black, 4-px corners,
// a 2-px border in `color`, nothing else.
Item {
    id: ghost
    property color color: Theme.idleBorder
    Rectangle {
        anchors.fill: parent
        color: Theme.black
        radius: 4
        border.width: 2
        border.color: ghost.color
        antialiasing: true
    }
}
