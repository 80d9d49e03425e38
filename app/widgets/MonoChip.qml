import QtQuick
import Quib

// The small outlined chip. `action` is a function; without one the chip looks
// the same and ignores taps.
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
    clip: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (typeof chip.action === "function") chip.action()

    CaptionText { id: text; anchors.centerIn: parent; text: chip.label; color: Theme.muted }
    TapHandler {
        enabled: typeof chip.action === "function"
        onTapped: chip.action()
    }
}
