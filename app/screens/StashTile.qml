pragma ComponentBehavior: Bound
import QtQuick
import Quib

// One entry of the stash grid: the picture with its number and how long ago it was
// copied. The two newest entries stand out with a white border and an accent age.
Pressable {
    id: tile
    objectName: "stashTile"
    required property var item
    required property var copiedAt
    required property int index
    // Set by the grid that places the tile.
    property real cellWidth: width
    // The screen's actions, for the copy and delete keys.
    property ItemActions actions: null

    readonly property bool highlighted: index < 2
    // Recomputed whenever the tile is built, which the grid does on every change
    // of the stash; nothing refreshes it on a timer.
    readonly property string age: StashAgo.ago(copiedAt)

    implicitHeight: frame.implicitHeight

    Accessible.name: ItemText.spokenName(tile.item, tile.age ? "copied " + tile.age : "")
    // A tap opens the item screen, a long press or a right click the item's sheet.
    // From the stash, COPY MARKDOWN keeps the stash's order, and dropping the shown
    // item closes the item screen.
    hasMenu: true
    // The grid reads the same press for its scroll, a drag-out for its drag.
    tapPolicy: TapHandler.DragThreshold
    focusInset: -3
    onActivated: tile.open()
    onMenuRequested: tile.showActions()
    // Ctrl+C copies the Markdown, Ctrl+Shift+C the page address, Delete drops the item.
    onOtherKey: (event) => {
        const ctrl = event.modifiers & Qt.ControlModifier
        if (ctrl && event.key === Qt.Key_C && tile.actions) {
            if (event.modifiers & Qt.ShiftModifier)
                tile.actions.copyUrl(tile.item)
            else
                tile.actions.copyMarkdown(tile.item, false)
        } else if (event.key === Qt.Key_Delete && event.modifiers === Qt.NoModifier && tile.actions) {
            tile.actions.dropItem(tile.item)
        } else {
            return
        }
        event.accepted = true
    }

    function open() {
        AppScope.navigator.openItem(AppScope.stash, tile.index, false, true)
    }
    function showActions() {
        AppScope.navigator.showActions(tile.item, false)
    }

    ItemFrame {
        id: frame
        objectName: "stashTileFrame"
        width: parent.width
        item: tile.item
        compact: true
        fit: ItemImage.Cover
        borderColor: tile.highlighted || tile.hovered ? Theme.white : Theme.idleBorder
        footer: Component {
            Item {
                implicitHeight: number.implicitHeight
                Text {
                    id: number
                    Accessible.ignored: true
                    anchors.left: parent.left
                    anchors.right: ageText.left
                    anchors.rightMargin: 8
                    elide: Text.ElideRight
                    text: "#" + tile.item.idText
                    color: Theme.white
                    font.family: Theme.monoFamily
                    font.pixelSize: 11
                }
                Text {
                    id: ageText
                    Accessible.ignored: true
                    objectName: "stashTileAge"
                    anchors.right: parent.right
                    text: tile.age
                    color: tile.highlighted ? Theme.accent : Theme.muted
                    font.family: Theme.monoFamily
                    font.pixelSize: 11
                }
            }
        }
    }

    DragOut {
        item: tile.item
        pictureShown: frame.imageStatus === ItemImage.Ready
        restash: false
    }
}
