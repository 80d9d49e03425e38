import QtQuick
import Quib

// The large push button. `action` is a function; null disables the button
// (drawn at 40% and deaf to taps). No pressed look: a tap only runs the action.
Rectangle {
    id: button
    property string label
    property var action: null
    property string icon: ""       // "cross", "check", "addPhoto" or ""
    property bool iconTrailing: false
    property bool primary: false
    property real fontSize: 24
    readonly property bool active: typeof action === "function"
    readonly property color ink: primary ? Theme.accent : Theme.white
    readonly property color contentColor: primary ? Theme.black : Theme.white

    implicitHeight: 52
    implicitWidth: content.implicitWidth + 32
    radius: 4
    border.width: 2
    border.color: ink
    color: primary ? Theme.accent : Theme.black
    opacity: active ? 1 : 0.4
    clip: true
    // Without an action the button is disabled: skipped by Tab, read as disabled.
    enabled: active
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    // Qt 6.4 does not pass `enabled` on to screen readers; the description does.
    Accessible.description: active ? "" : "Unavailable"
    Accessible.onPressAction: if (button.active) button._run()

    // Called through a local: the linter cannot tell a var property holds a function.
    function _run() {
        const run = button.action
        if (typeof run === "function")
            run()
    }

    Keys.onPressed: (event) => {
        if (Keyboard.activates(event) && button.active) {
            event.accepted = true
            button._run()
        }
    }
    // Pointing brightens the outline; there is no pressed look.
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: 2
        border.color: button.primary ? Theme.white : Theme.accent
        visible: hover.hovered
    }
    FocusRing { color: "transparent"; border.color: button.primary ? Theme.black : Theme.accent }

    Row {
        id: content
        objectName: "content"
        anchors.centerIn: parent
        spacing: 10
        Icon {
            objectName: "leadingIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== "" && !button.iconTrailing
            name: button.icon
            size: 0.8 * button.fontSize
            color: button.contentColor
        }
        DisplayText {
            objectName: "label"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            size: button.fontSize
            text: button.label
            color: button.contentColor
        }
        Icon {
            objectName: "trailingIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== "" && button.iconTrailing
            name: button.icon
            size: 0.8 * button.fontSize
            color: button.contentColor
        }
    }

    TapHandler {
        enabled: button.active
        onTapped: button._run()
    }
}
