import QtQuick
import Quib

// Placeholder: the small outlined chip. `action` is a function; null ignores taps.
Rectangle {
    id: chip
    property string label
    property var action: null
    implicitHeight: 36
    implicitWidth: text.implicitWidth + 24
    radius: 4
    color: Theme.black
    border.width: 2
    border.color: Theme.idleBorder
    CaptionText { id: text; anchors.centerIn: parent; text: chip.label }
    TapHandler { enabled: typeof chip.action === "function"; onTapped: chip.action() }
}
