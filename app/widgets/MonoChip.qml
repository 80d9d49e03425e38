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
    Accessible.onPressAction: chip._run()

    // Called through a local: the linter cannot tell a var property holds a function.
    function _run() {
        const run = chip.action
        if (typeof run === "function")
            run()
    }

    CaptionText { id: text; anchors.centerIn: parent; text: chip.label; color: Theme.muted }
    TapHandler {
        enabled: typeof chip.action === "function"
        onTapped: chip._run()
    }
}
