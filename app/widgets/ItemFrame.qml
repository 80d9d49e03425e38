import QtQuick
import Quib

// Placeholder: an item's picture in a bordered card with a caption bar.
// fit: "contain" or "cover"; footer and stamp are Components (optional).
Rectangle {
    id: frame
    property var item
    property color borderColor: Theme.white
    property Component footer: null
    property string fit: "contain"
    property Component stamp: null
    property bool compact: false
    implicitHeight: compact ? width + 40 : 300
    color: Theme.black
    radius: 4
    border.width: 2
    border.color: borderColor
    CaptionText { anchors.centerIn: parent; text: frame.item ? "#" + frame.item.idText : "" ; color: Theme.white }
}
