import QtQuick
import Quib

// A frame's one-line caption: "#id · FORMAT" on the left, cut with an ellipsis when
// long, and the item's page address on the right.
Item {
    id: caption
    property var item

    Text {
        objectName: "captionLeft"
        // Frames that act are named as a whole; the caption is not read apart.
        Accessible.ignored: true
        anchors.left: parent.left
        anchors.right: captionRight.left
        anchors.rightMargin: 8
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.white
        font.family: Theme.monoFamily
        font.pixelSize: 12
        text: {
            if (!caption.item || !caption.item.valid)
                return ""
            const label = caption.item.formatLabel
            return "#" + caption.item.idText + (label ? " · " + label : "")
        }
    }
    Text {
        id: captionRight
        objectName: "captionRight"
        Accessible.ignored: true
        anchors.right: parent.right
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        color: Theme.accent
        font.family: Theme.monoFamily
        font.pixelSize: 12
        text: caption.item && caption.item.valid ? AppScope.serviceHost + "/i/" + caption.item.idText : ""
    }
}
