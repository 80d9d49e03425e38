import QtQuick
import Quib

// The keyboard focus mark: an accent outline drawn just inside `target`'s edge.
// Pressables take the focus only from the keyboard (a click runs them without
// focusing them); focus the program gives after a click (a sheet's first row, the
// item screen's picture) is marked only once a key is pressed (FocusVisibility).
Rectangle {
    property Item target: parent
    property real inset: 4
    anchors.fill: parent
    anchors.margins: inset
    radius: 2
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: !!target && target.activeFocus && FocusVisibility.byKeyboard
}
