import QtQuick
import Quib

// Placeholder: an indeterminate progress ring.
Item {
    property color color: Theme.idleBorder
    property real strokeWidth: 2
    property real size: 22
    implicitWidth: size
    implicitHeight: size
    Rectangle { anchors.fill: parent; radius: width / 2; color: "transparent"; border.width: parent.strokeWidth; border.color: parent.color }
}
