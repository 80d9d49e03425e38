import QtQuick
import Quib

// Shown when a picture cannot be loaded.
Item {
    CaptionText {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "IMAGE FAILED TO LOAD"
    }
}
