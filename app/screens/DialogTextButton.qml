import QtQuick
import Quib

// A flat text button of a dialog: a caption-style label and a generous tap target,
// with no pressed look.
Item {
    id: button
    property string label
    property color color: Theme.white
    signal clicked()

    implicitWidth: text.implicitWidth + 24
    implicitHeight: 40

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    CaptionText {
        id: text
        anchors.centerIn: parent
        text: button.label
        color: button.color
    }
    TapHandler { onTapped: button.clicked() }
}
