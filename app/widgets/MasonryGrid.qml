import QtQuick
import Quib

// A staggered grid that stays light however long its model grows: cells are placed
// from known heights (measured once a delegate has existed, a square before) and only
// the cells within about half a screen above and below the viewport exist. A cell that
// scrolls away is destroyed, which stops its picture and frees its pixels.
//
//   model: an ItemListModel (roles `item` and `copiedAt`); when less than
//          fetchDistance px are left to scroll, the grid asks it for more rows
//   delegate: required properties index, item, copiedAt, cellWidth; its implicitHeight
//             is the cell's height
//   tail: an optional cell after the last row, tailHeight high
Flickable {
    id: grid

    property ItemListModel model: null
    property real fetchDistance: 800
    property Component delegate: null
    property Component tail: null
    property real tailHeight: 80
    property int columns: 2
    property real spacing: 12
    property real leftPadding: 20
    property real rightPadding: 20
    property real topPadding: 14
    property real bottomPadding: 20
    // How far beyond the viewport, in screens, cells are kept alive on each side.
    property real overscan: 0.5
    // A backstop in case delegates report tiny heights: never more cells than this.
    property int maxLiveCells: 80
    readonly property int liveCells: _liveCount
    readonly property real cellWidth: engine.cellWidth

    // The live delegate of a row, or null when that row is not near the viewport.
    function cellAt(index) {
        return _live[index] || null
    }
    function tailCell() {
        return _tail
    }

    property var _live: ({})
    property int _liveCount: 0
    property Item _tail: null

    contentWidth: width
    flickableDirection: Flickable.VerticalFlick
    clip: true

    MasonryEngine {
        id: engine
        model: grid.model
        columns: grid.columns
        spacing: grid.spacing
        width: Math.max(0, grid.width - grid.leftPadding - grid.rightPadding)
        hasTail: grid.tail !== null
        tailHeight: grid.tailHeight
        onRowsReset: grid._dropAll()
        onLayoutChanged: grid._scheduleSync()
        onCellWidthChanged: grid._remeasure()
    }

    onContentYChanged: { _sync(); _fetchIfNearEnd() }

    // Qt.callLater through a local: the linter takes it for a plain property.
    function _later(work) {
        const later = Qt.callLater
        later(work)
    }

    function _fetchIfNearEnd() {
        if (!visible || !model)
            return
        const largest = Math.max(0, contentHeight - height)
        if (largest - contentY < fetchDistance)
            grid._later(grid._fetch)
    }
    // The model turns the call away while a page is loading or after the last one.
    function _fetch() {
        if (grid.model)
            grid.model.fetchNext()
    }
    onHeightChanged: _scheduleSync()
    onDelegateChanged: { _dropAll(); _scheduleSync() }
    onTailChanged: { _dropTail(); _scheduleSync() }
    Component.onCompleted: _sync()
    Component.onDestruction: { _dropAll(); _dropTail() }

    property bool _syncQueued: false
    function _scheduleSync() {
        if (_syncQueued)
            return
        _syncQueued = true
        grid._later(grid._runQueuedSync)
    }
    function _runQueuedSync() {
        _syncQueued = false
        _sync()
    }

    function _dropAll() {
        for (const key in _live)
            _live[key].destroy()
        _live = {}
        _liveCount = 0
    }
    function _dropTail() {
        if (_tail)
            _tail.destroy()
        _tail = null
    }

    function _remeasure() {
        for (const key in _live)
            engine.measure(Number(key), _live[key].implicitHeight)
    }

    function _makeCell(index) {
        const cell = delegate.createObject(contentItem, {
            index: index,
            item: engine.data(index, "item"),
            copiedAt: engine.data(index, "copiedAt"),
            cellWidth: engine.cellWidth
        })
        if (!cell)
            return null
        cell.cellWidth = Qt.binding(() => engine.cellWidth)
        cell.width = Qt.binding(() => engine.cellWidth)
        cell.implicitHeightChanged.connect(cell, () => engine.measure(index, cell.implicitHeight))
        engine.measure(index, cell.implicitHeight)
        return cell
    }

    function _sync() {
        if (!delegate || width <= 0 || height <= 0) {
            contentHeight = topPadding + engine.contentHeight + bottomPadding
            return
        }
        const top = contentY - topPadding - height * overscan
        const bottom = contentY - topPadding + height * (1 + overscan)
        const wanted = engine.cellsIn(top, bottom)
        const rows = engine.count
        const keep = {}
        let wantTail = false
        for (let i = 0; i < wanted.length; ++i) {
            if (wanted[i] === rows)
                wantTail = true
            else
                keep[wanted[i]] = true
        }
        const live = _live
        let count = 0
        for (const key in live) {
            if (keep[key]) {
                ++count
            } else {
                live[key].destroy()
                delete live[key]
            }
        }
        for (let i = 0; i < wanted.length; ++i) {
            const index = wanted[i]
            if (index === rows || live[index] || count >= maxLiveCells)
                continue
            const cell = _makeCell(index)
            if (cell) {
                live[index] = cell
                ++count
            }
        }
        for (const key in live) {
            const cell = live[key]
            cell.x = leftPadding + engine.cellX(Number(key))
            cell.y = topPadding + engine.cellY(Number(key))
        }
        if (wantTail && tail) {
            if (!_tail)
                _tail = tail.createObject(contentItem)
            if (_tail) {
                _tail.x = leftPadding + engine.cellX(rows)
                _tail.y = topPadding + engine.cellY(rows)
                _tail.width = engine.cellWidth
                _tail.height = tailHeight
            }
        } else {
            _dropTail()
        }
        _live = live
        _liveCount = count
        // Set here rather than bound: a new height can move contentY, whose handlers may
        // append rows and change the height again.
        contentHeight = topPadding + engine.contentHeight + bottomPadding
    }
}
