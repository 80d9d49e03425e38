import QtQuick
import Quib

// One image of the log grid: the picture at the column's width with its own height,
// under a footer with the id and the format (or the day it was made).
// Tap opens the item screen on the log; a long press opens the item's sheet.
Item {
    id: tile
    objectName: "logTile"
    required property int index
    required property var item
    required property var copiedAt
    required property real cellWidth

    width: cellWidth
    implicitHeight: frame.implicitHeight

    ItemFrame {
    id: frame
    width: parent.width
    height: parent.height
    item: tile.item
    compact: true
    borderColor: Theme.idleBorder
    fit: "cover"
    // The body below reaches this file's ids, which the linter of this Qt cannot see
    // from inside a component that another file loads.
    // qmllint disable unqualified
    footer: Component {
        Item {
            implicitHeight: idText.implicitHeight
            height: implicitHeight
            // A long id gives way to the label: it is cut with an ellipsis.
            Text {
                id: idText
                objectName: "tileId"
                anchors.left: parent.left
                anchors.right: tileLabel.left
                anchors.rightMargin: 8
                elide: Text.ElideRight
                color: Theme.white
                font.family: Theme.monoFamily
                font.pixelSize: 11
                text: tile.item ? "#" + tile.item.idText : ""
            }
            Text {
                id: tileLabel
                objectName: "tileLabel"
                anchors.right: parent.right
                color: Theme.muted
                font.family: Theme.monoFamily
                font.pixelSize: 11
                text: tile.item ? ItemText.tileLabel(tile.item) : ""
            }
        }
    }
    // qmllint enable unqualified
    }

    Accessible.role: Accessible.Button
    Accessible.name: item ? "QUIB " + item.idText : ""
    Accessible.onPressAction: tile.open()

    function open() {
        AppScope.navigator.openItem(AppScope.log, index)
    }

    DragOut {
        item: tile.item
        pictureShown: frame.imageStatus === ItemImage.Ready
    }

    TapHandler {
        onTapped: tile.open()
        onLongPressed: AppScope.navigator.showActions(tile.item)
    }
}
