pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The fourth tab: the service's images, newest first, as a two-column staggered grid
// that asks for the next page as the user nears its end.
Item {
    id: screen
    objectName: "logScreen"

    readonly property var log: AppScope.log
    // Pull distance past the top that starts a refresh.
    readonly property real pullThreshold: 80

    // The log is asked for its first page as soon as this tab exists (the root builds
    // it right after the first frame), whether or not it is shown.
    Component.onCompleted: {
        // Qt.callLater through a local: the linter takes it for a plain property.
        const later = Qt.callLater
        later(() => {
            if (screen.log && screen.log.isEmpty)
                screen.log.loadMore()
        })
    }

    ItemActions {
        id: itemActions
        stash: AppScope.stash
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
    }
    // The desktop's pull-to-refresh.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: screen.visible && screen.enabled && !!screen.log
        onActivated: screen.log.refresh()
    }

    Item {
        id: header
        objectName: "logHeader"
        x: 20
        y: 16
        width: parent.width - 40
        height: title.height

        DisplayText {
            id: title
            size: 64
            text: "LOG"
            Accessible.role: Accessible.Heading
        }
        CaptionText {
            objectName: "logTotal"
            anchors.right: parent.right
            anchors.bottom: title.bottom
            // Plain digits: a locale would group them.
            text: screen.log && screen.log.hasTotal
                  ? String(screen.log.total) + " IMAGES · NEWEST FIRST" : "NEWEST FIRST"
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        MasonryGrid {
            id: grid
            objectName: "logGrid"
            anchors.fill: parent
            visible: screen.log !== null && !screen.log.isEmpty
            model: screen.log ? screen.log.model : null
            refilling: !!screen.log && screen.log.loading
            // The log turns the call away while a page is loading or after the last one.
            onNearEnd: screen.log.loadMore()
            delegate: LogTile { actions: itemActions }
            tail: LogTail { log: screen.log }
            tailHeight: 80
            onDraggingChanged: {
                if (!dragging && -contentY >= screen.pullThreshold && screen.log)
                    screen.log.refresh()
            }
        }
        // A refreshed log starts again at its top; another tab or an item screen over
        // this one leaves the place as it was, to come back to.
        Connections {
            target: screen.log
            function onIsEmptyChanged() {
                if (screen.log.isEmpty)
                    grid.contentY = 0
            }
        }
        OverlayScrollBar { objectName: "logScrollBar"; target: grid }

        PullRing {
            objectName: "pullRing"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: grid.visible && grid.contentY < 0
            progress: Math.min(1, -grid.contentY / screen.pullThreshold)
            y: Math.min(-grid.contentY, screen.pullThreshold) / 2 - height / 2
        }

        EmptyLog {
            objectName: "emptyLog"
            anchors.fill: parent
            visible: !grid.visible
            log: screen.log
        }
    }
}
