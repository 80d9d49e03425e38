import QtQuick
import Quib

// A flat text button of a dialog: a caption-style label and a generous tap target,
// with no pressed look.
Pressable {
    id: button
    property string label
    property color color: Theme.white
    signal clicked()

    implicitWidth: text.implicitWidth + 24
    implicitHeight: 40
    focusInset: 2
    Accessible.name: label
    onActivated: button.clicked()

    CaptionText {
        id: text
        Accessible.ignored: true
        anchors.centerIn: parent
        text: button.label
        color: button.color
        font.underline: button.hovered
    }
}
