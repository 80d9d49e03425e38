import QtQuick
import Quib

// The root view: the four tab screens kept alive side by side above the tab bar.
// Placeholder until the shell lands.
Item {
    id: root
    required property QuibApp app
    width: 420
    height: 760

    Rectangle { anchors.fill: parent; color: "black" }

    Repeater {
        model: ["QUIB", "STASH", "PUSH", "LOG"]
        Text {
            required property int index
            required property string modelData
            anchors.centerIn: parent
            visible: root.app.tab === index
            color: "white"
            text: modelData
        }
    }

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: ["QUIB", "STASH", "PUSH", "LOG"]
            Text {
                required property int index
                required property string modelData
                width: 100
                height: 48
                color: root.app.tab === index ? "#c6ff00" : "#8a8a8a"
                text: modelData
                MouseArea { anchors.fill: parent; onClicked: root.app.tab = parent.index }
            }
        }
    }
}
