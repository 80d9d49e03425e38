import QtQuick
import Quib

// The large push button. `action` is a function; null makes the button unavailable
// (drawn at 40%, deaf to taps, skipped by Tab). No pressed look: a tap only runs the
// action.
Pressable {
    id: button
    property string label
    property var action: null
    property string icon: ""       // "cross", "check", "addPhoto" or ""
    property bool iconTrailing: false
    property bool primary: false
    property real fontSize: 24
    // Whether a black button's black is drawn, hiding what lies under it. A screen
    // may leave it to the window's own black while nothing lies under the button.
    property bool opaque: true
    readonly property bool active: typeof action === "function"
    readonly property color ink: primary ? Theme.accent : Theme.white
    readonly property color contentColor: primary ? Theme.black : Theme.white

    implicitHeight: 52
    implicitWidth: content.implicitWidth + 32
    opacity: active ? 1 : 0.4
    clip: true
    available: active
    focusColor: primary ? Theme.black : Theme.accent
    Accessible.name: label
    // Called through a local: the linter cannot tell a var property holds a function.
    onActivated: {
        const run = button.action
        if (typeof run === "function")
            run()
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 4
        border.width: 2
        border.color: button.ink
        color: button.primary ? Theme.accent : button.opaque ? Theme.black : "transparent"
    }
    // Pointing brightens the outline; there is no pressed look.
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: button.primary ? Theme.white : Theme.accent
        visible: button.hovered
    }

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
}
