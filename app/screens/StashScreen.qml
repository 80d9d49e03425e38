pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The stash tab: this machine's copy history, newest first, as a two-column grid.
// It keeps no state of its own; everything is read from the stash store.
Item {
    id: screen
    objectName: "stashScreen"

    readonly property var store: AppScope.stash
    readonly property int count: store ? store.count : 0

    function _confirmClear() {
        // Over the whole window, not just this tab.
        const host = screen.Window.contentItem || screen
        // Made on first use: the dialog brings in the controls library, which start-up
        // can do without.
        if (!_confirmClearComponent)
            _confirmClearComponent = Qt.createComponent(Qt.resolvedUrl("ConfirmClearDialog.qml"))
        return _confirmClearComponent.createObject(host, { stash: screen.store })
    }

    property Component _confirmClearComponent: null

    ItemActions {
        id: itemActions
        stash: AppScope.stash
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
    }

    Item {
        id: header
        x: 20
        y: 8
        width: parent.width - 40
        height: Math.max(title.height, clearChip.height + 6)

        DisplayText {
            id: title
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            size: 64
            text: "STASH"
            Accessible.role: Accessible.Heading
        }
        MonoChip {
            id: clearChip
            objectName: "clearChip"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            label: "CLEAR"
            action: screen.count > 0 ? function() { screen._confirmClear() } : null
        }
    }

    CaptionText {
        id: countLine
        objectName: "countLine"
        anchors.top: header.bottom
        anchors.topMargin: 10
        x: 20
        width: parent.width - 40
        text: screen.count > 0 ? screen.count + " COPIED · HOLD FOR ACTIONS" : "NOTHING STASHED YET"
    }

    Item {
        id: body
        anchors.top: countLine.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        DisplayText {
            objectName: "emptyInvitation"
            visible: screen.count === 0
            anchors.centerIn: parent
            size: 28
            color: Theme.idleBorder
            horizontalAlignment: Text.AlignHCenter
            text: "SWIPE RIGHT ON QUIB\nAND IT LANDS HERE"
        }

        MasonryGrid {
            id: grid
            objectName: "stashGrid"
            anchors.fill: parent
            visible: screen.count > 0
            // Dragging works even when every tile fits.
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: screen.store ? screen.store.model : null
            delegate: Component { StashTile { actions: itemActions } }
        }
        OverlayScrollBar { objectName: "stashScrollBar"; target: grid }
    }
}
