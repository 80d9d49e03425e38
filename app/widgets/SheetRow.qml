import QtQuick
import Quib

// One row of the action sheet: 52 high, the label on the left, an optional hint at the
// right end and a 1-px rule under it; the whole row is the tap target.
Pressable {
    id: row
    property string label
    property string hint
    property color labelColor: Theme.white
    signal tapped()

    implicitHeight: 52
    focusInset: -2
    // The hint is part of what the row says; its words are not read again on their own.
    Accessible.name: hint ? label + ", " + hint : label
    onActivated: row.tapped()

    DisplayText {
        objectName: "rowLabel"
        Accessible.ignored: true
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        color: row.labelColor
        text: row.label
    }
    CaptionText {
        objectName: "rowHint"
        Accessible.ignored: true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: row.hint
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: row.hovered ? Theme.white : Theme.divider
    }
}
