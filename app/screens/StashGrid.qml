import QtQuick
import Quib

// Two columns of tiles of their own heights; each next tile goes into the column that
// currently ends highest. The stash holds at most 100 entries, so every tile exists.
Flickable {
    id: grid
    property alias model: tiles.model
    property alias delegate: tiles.delegate
    readonly property real gap: 12
    readonly property real columnWidth: Math.max(0, (width - 40 - gap) / 2)

    clip: true
    // It scrolls (and springs back) even when the tiles fit.
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragAndOvershootBounds
    contentWidth: width
    contentHeight: content.height

    function relayout() {
        let ends = [14, 14]
        for (let i = 0; i < tiles.count; ++i) {
            const tile = tiles.itemAt(i)
            if (!tile)
                continue
            const column = ends[1] < ends[0] ? 1 : 0
            tile.x = 20 + column * (columnWidth + gap)
            tile.y = ends[column]
            ends[column] += tile.height + gap
        }
        const bottom = Math.max(ends[0], ends[1]) - (tiles.count > 0 ? gap : 0) + 20
        content.height = bottom
    }

    Item {
        id: content
        width: grid.width
        Repeater {
            id: tiles
            onItemAdded: (index, tile) => {
                tile.width = Qt.binding(() => grid.columnWidth)
                tile.heightChanged.connect(layoutLater.restart)
                layoutLater.restart()
            }
            onItemRemoved: layoutLater.restart()
        }
    }

    onColumnWidthChanged: layoutLater.restart()

    // One layout per batch of changes, not one per tile.
    Timer {
        id: layoutLater
        interval: 0
        onTriggered: grid.relayout()
    }
}
