import QtQuick
import Quib

// Placeholder: the large push button. `action` is a function; null disables it.
Rectangle {
    id: button
    property string label
    property var action: null
    property string icon: ""       // "cross", "check", "addPhoto" or ""
    property bool iconTrailing: false
    property bool primary: false
    property real fontSize: 24
    readonly property bool active: typeof action === "function"
    implicitHeight: 52
    implicitWidth: text.implicitWidth + 32
    radius: 4
    border.width: 2
    border.color: primary ? Theme.accent : Theme.white
    color: primary ? Theme.accent : Theme.black
    opacity: active ? 1 : 0.4
    DisplayText { id: text; anchors.centerIn: parent; size: button.fontSize; text: button.label; color: button.primary ? Theme.black : Theme.white }
    TapHandler { enabled: button.active; onTapped: button.action() }
}
