import QtQuick
import Quib

// Shows one transient message at a time, floating above the bottom edge (and
// above `bottomMargin`, the tab bar). A newer message replaces the shown one at
// once; each goes away by itself after 1600 ms.
Item {
    id: host
    property string text
    property bool error: false
    property real bottomMargin: 0
    readonly property bool showing: text !== ""

    function show(text, error) {
        host.text = text
        host.error = !!error
        timer.restart()
    }

    Timer { id: timer; interval: Theme.message.durationMs; onTriggered: host.text = "" }

    Rectangle {
        id: box
        objectName: "message"
        visible: host.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: host.bottomMargin + 12
        width: Math.min(host.width - 32, 520 - 32)
        height: label.implicitHeight + 28
        color: Theme.message.background
        radius: Theme.message.radius
        border.width: Theme.message.borderWidth
        border.color: host.error ? Theme.failure : Theme.message.borderColor

        // An alert, so that screen readers speak each message as it appears.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: host.text

        Text {
            id: label
            objectName: "messageText"
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: host.text
            color: host.error ? Theme.failure : Theme.message.textColor
            font.family: Theme.message.family
            font.pixelSize: Theme.message.size
            font.letterSpacing: Theme.message.letterSpacing
        }
    }
}
