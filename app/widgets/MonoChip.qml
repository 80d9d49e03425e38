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
    border.color: hover.hovered && _active ? Theme.white : Theme.idleBorder
    clip: true
    readonly property bool _active: typeof action === "function"
    // Looks the same without an action, but is skipped by Tab and read as disabled.
    enabled: _active
    activeFocusOnTab: _active
    Accessible.role: Accessible.Button
    Accessible.name: label
    // Qt 6.4 does not pass `enabled` on to screen readers; the description does.
    Accessible.description: _active ? "" : "Unavailable"
    Accessible.onPressAction: chip._run()
    Accessible.ignored: false
    Keys.onPressed: (event) => {
        if (Keyboard.activates(event) && chip._active) {
            event.accepted = true
            chip._run()
        }
    }
    HoverHandler { id: hover; enabled: chip._active; cursorShape: Qt.PointingHandCursor }
    FocusRing { inset: 3 }

    // Called through a local: the linter cannot tell a var property holds a function.
    function _run() {
        const run = chip.action
        if (typeof run === "function")
            run()
    }

    CaptionText { id: text; Accessible.ignored: true; anchors.centerIn: parent; text: chip.label; color: Theme.muted }
    TapHandler {
        enabled: typeof chip.action === "function"
        onTapped: chip._run()
    }
}
