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
    // The screen's actions, for the copy keys.
    property ItemActions actions: null

    width: cellWidth
    implicitHeight: frame.implicitHeight

    ItemFrame {
    id: frame
    width: parent.width
    height: parent.height
    item: tile.item
    compact: true
    borderColor: hover.hovered ? Theme.white : Theme.idleBorder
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
    // qmllint enable unqualified
    }

    Accessible.role: Accessible.Button
    Accessible.name: item ? ItemText.spokenName(item) : ""
    Accessible.onPressAction: tile.open()

    function open() {
        AppScope.navigator.openItem(AppScope.log, index)
    }
    function showActions() {
        AppScope.navigator.showActions(tile.item)
    }

    DragOut {
        item: tile.item
        pictureShown: frame.imageStatus === ItemImage.Ready
    }

    TapHandler {
        onTapped: tile.open()
        onLongPressed: tile.showActions()
    }
    // The tile takes the keyboard focus from Tab or the grid's arrows; a click does
    // not focus it.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        const ctrl = event.modifiers & Qt.ControlModifier
        if (Keyboard.activates(event)) {
            tile.open()
        } else if (Keyboard.opensMenu(event)) {
            tile.showActions()
        } else if (ctrl && event.key === Qt.Key_C && tile.actions) {
            if (event.modifiers & Qt.ShiftModifier)
                tile.actions.copyUrl(tile.item)
            else
                tile.actions.copyMarkdown(tile.item, true)
        } else {
            return
        }
        event.accepted = true
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { acceptedButtons: Qt.RightButton; onTapped: tile.showActions() }
    FocusRing { inset: -3 }

}
