import QtQuick
import Quib

// Placeholder: the bottom tab bar. `current` is the selected tab (0..3).
Rectangle {
    id: bar
    property int current: 0
    signal select(int tab)
    implicitHeight: 66
    color: Theme.black
    Row {
        anchors.centerIn: parent
        Repeater {
            model: ["QUIB", "STASH", "PUSH", "LOG"]
            DisplayText {
                required property int index
                required property string modelData
                width: 100
                size: 24
                text: modelData
                color: bar.current === index ? Theme.accent : Theme.muted
                TapHandler { onTapped: bar.select(parent.index) }
            }
        }
    }
}
