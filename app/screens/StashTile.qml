import QtQuick
import Quib

// One entry of the stash grid: the picture with its number and how long ago it was
// copied. The two newest entries stand out with a white border and an accent age.
Item {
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

    Accessible.role: Accessible.Button
    Accessible.name: ItemText.spokenName(tile.item, tile.age ? "copied " + tile.age : "")
    Accessible.onPressAction: tile.open()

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
        fit: "cover"
        borderColor: tile.highlighted || hover.hovered ? Theme.white : Theme.idleBorder
        // The body below reaches this file's ids, which the linter of this Qt cannot see
        // from inside a component that another file loads.
        // qmllint disable unqualified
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
        // qmllint enable unqualified
    }

    DragOut {
        item: tile.item
        pictureShown: frame.imageStatus === ItemImage.Ready
        restash: false
    }

    TapHandler {
        id: tap
        // From the stash, COPY MARKDOWN keeps the stash's order, and dropping the shown
        // item closes the item screen.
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
                tile.actions.copyMarkdown(tile.item, false)
        } else if (event.key === Qt.Key_Delete && event.modifiers === Qt.NoModifier && tile.actions) {
            tile.actions.dropItem(tile.item)
        } else {
            return
        }
        event.accepted = true
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { acceptedButtons: Qt.RightButton; onTapped: tile.showActions() }
    FocusRing { inset: -3 }

}
