import QtQuick
import Quib

// The small outlined chip. `action` is a function; without one the chip looks
// the same but is unavailable: it ignores taps and is skipped by Tab.
Pressable {
    id: chip
    property string label
    property var action: null
    implicitHeight: 36
    implicitWidth: text.implicitWidth + 24
    clip: true
    available: typeof action === "function"
    focusInset: 3
    Accessible.name: label
    // Called through a local: the linter cannot tell a var property holds a function.
    onActivated: {
        const run = chip.action
        if (typeof run === "function")
            run()
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 4
        color: Theme.black
        border.width: 2
        border.color: chip.hovered && chip.available ? Theme.white : Theme.idleBorder
    }
    CaptionText { id: text; Accessible.ignored: true; anchors.centerIn: parent; text: chip.label; color: Theme.muted }
}
