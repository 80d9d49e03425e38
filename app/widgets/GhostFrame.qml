import QtQuick
import Quib

// An empty card outline peeking out from under the deck: a 2-px border in `color`
// with 4-px corners over black. The black is drawn only `fill` px deep inside the
// edge (0: the outline alone): the cards above hide the middle, and a black middle
// over the window's own black would be drawn for nothing.
Item {
    id: ghost
    property color color: Theme.idleBorder
    property real fill: 0
    // A band rather than a filled rectangle; it starts under the outline, so the
    // outline's soft edges are laid over black as they would be over a filled card.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        visible: ghost.fill > 0
        radius: 3
        color: "transparent"
        border.width: Math.min(ghost.fill, Math.min(width, height) / 2)
        border.color: Theme.black
        antialiasing: true
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: ghost.color
        antialiasing: true
    }
}
