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
    // The name a screen reader reads; it outlives the message on screen, since a
    // screen reader on a busy machine may come to read it after the message is gone.
    property string _said

    function show(text, error) {
        // Hidden for a moment first: a message that replaces the shown one appears
        // anew, and a screen reader speaks each notification as it appears.
        host._said = text
        host.text = ""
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

        // A notification: screen readers speak one as it appears, wherever the
        // keyboard focus is (an alert that is not a window of its own goes unsaid).
        Accessible.role: Accessible.Notification
        Accessible.name: host._said

        Text {
            id: label
            objectName: "messageText"
            // The notification's name says it.
            Accessible.ignored: true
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
