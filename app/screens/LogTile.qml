pragma ComponentBehavior: Bound
import QtQuick
import Quib

// One image of the log grid: the picture at the column's width with its own height,
// under a footer with the id and the format (or the day it was made).
// Tap opens the item screen on the log; a long press or a right click opens the
// item's sheet.
Pressable {
    id: tile
    objectName: "logTile"
    required property int index
    required property var item
    required property var copiedAt
    required property real cellWidth
    // The screen's actions, for the copy keys.
    property ItemActions actions: null

    width: cellWidth
    implicitHeight: frame.implicitHeight

    Accessible.name: item ? ItemText.spokenName(item) : ""
    hasMenu: true
    // The grid reads the same press for its scroll, a drag-out for its drag.
    tapPolicy: TapHandler.DragThreshold
    focusInset: -3
    onActivated: tile.open()
    onMenuRequested: tile.showActions()
    // Ctrl+C copies the Markdown, Ctrl+Shift+C the page address.
    onOtherKey: (event) => {
        if ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_C && tile.actions) {
            if (event.modifiers & Qt.ShiftModifier)
                tile.actions.copyUrl(tile.item)
            else
                tile.actions.copyMarkdown(tile.item, true)
            event.accepted = true
        }
    }

    function open() {
        AppScope.navigator.openItem(AppScope.log, index)
    }
    function showActions() {
        AppScope.navigator.showActions(tile.item)
    }

    ItemFrame {
        id: frame
        width: parent.width
        height: parent.height
        item: tile.item
        compact: true
        borderColor: tile.hovered ? Theme.white : Theme.idleBorder
        fit: ItemImage.Cover
        footer: Component {
            Item {
                implicitHeight: idText.implicitHeight
                height: implicitHeight
                // A long id gives way to the label: it is cut with an ellipsis.
                Text {
                    id: idText
                    objectName: "tileId"
                    Accessible.ignored: true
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
                    Accessible.ignored: true
                    anchors.right: parent.right
                    color: Theme.muted
                    font.family: Theme.monoFamily
                    font.pixelSize: 11
                    text: tile.item ? ItemText.tileLabel(tile.item) : ""
                }
            }
        }
    }

    DragOut {
        item: tile.item
        pictureShown: frame.imageStatus === ItemImage.Ready
    }
}
