import QtQuick
import Quib

// A staggered grid that stays light however long its model grows: cells are placed
// from known heights (measured once a delegate has existed, a square before) and only
// the cells within about half a screen above and below the viewport exist. A cell that
// scrolls away takes the row of one that scrolls in, in the same step (making a cell
// is the dearest part of a scroll); the others are destroyed, which stops their
// pictures and frees their pixels.
//
//   model: an ItemListModel (roles `item` and `copiedAt`)
//   nearEnd(): less than fetchDistance px are left to scroll; the owner may load more
//              rows (the grid asks again after every scroll, so the owner need not
//              remember that it was asked)
//   delegate: required properties index, item, copiedAt, cellWidth (index, item and
//             copiedAt are set again when the cell is handed another row); its
//             implicitHeight is the cell's height
//   tail: an optional cell after the last row, tailHeight high
Flickable {
    id: grid

    property ItemListModel model: null
    signal nearEnd()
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
    // Rows are on their way after the model was emptied (a refresh): the focused
    // cell's place is kept for them.
    property bool refilling: false

    // Keys move the focus between cells: left and right step through the reading
    // order, up and down by a row's worth of cells; PageUp/PageDown/Home/End scroll
    // and focus the first cell in view.
    Keys.onPressed: (event) => {
        if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
            return
        const at = focusedIndex()
        switch (event.key) {
        case Qt.Key_Left: if (at >= 0) focusCell(at - 1); break
        case Qt.Key_Right: if (at >= 0) focusCell(at + 1); break
        case Qt.Key_Up: if (at >= 0) focusCell(at - columns); break
        case Qt.Key_Down: if (at >= 0) focusCell(at + columns); break
        case Qt.Key_PageUp: _scrollTo(contentY - height); break
        case Qt.Key_PageDown: _scrollTo(contentY + height); break
        case Qt.Key_Home: _scrollTo(0); break
        case Qt.Key_End: _scrollTo(contentHeight - height); break
        default: return
        }
        event.accepted = true
    }

    // The row whose cell has the keyboard focus, -1 when none has it.
    function focusedIndex() {
        for (const key in _live) {
            if (_live[key].activeFocus)
                return Number(key)
        }
        return -1
    }
    // Scrolls the row's cell into view and gives it the focus.
    function focusCell(index) {
        if (!model || engine.count === 0)
            return
        index = Math.max(0, Math.min(engine.count - 1, index))
        const top = topPadding + engine.cellY(index)
        const cell = _live[index]
        const bottom = top + (cell ? cell.height : cellWidth)
        if (top < contentY)
            contentY = Math.max(0, top - spacing)
        else if (bottom > contentY + height)
            contentY = Math.min(Math.max(0, contentHeight - height), bottom - height + spacing)
        _sync()
        if (_live[index])
            _live[index].forceActiveFocus(Qt.TabFocusReason)
    }
    function _scrollTo(y) {
        contentY = Math.max(0, Math.min(y, contentHeight - height))
        _sync()
        const inView = engine.cellsIn(contentY - topPadding, contentY - topPadding + height)
        for (let i = 0; i < inView.length; ++i) {
            if (inView[i] < engine.count && _live[inView[i]]) {
                _live[inView[i]].forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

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
        onRowsReset: grid._resetCells()
        onLayoutChanged: {
            grid._scheduleSync()
            if (grid._refocusRow >= 0)
                grid._later(grid._refocus)
        }
        onCellWidthChanged: grid._remeasure()
    }

    onContentYChanged: { _sync(); _askIfNearEnd() }

    // Qt.callLater through a local: the linter takes it for a plain property.
    function _later(work) {
        const later = Qt.callLater
        later(work)
    }

    function _askIfNearEnd() {
        if (!visible || !model)
            return
        const largest = Math.max(0, contentHeight - height)
        if (largest - contentY < fetchDistance)
            grid._later(grid._askForMore)
    }
    function _askForMore() {
        if (grid.model)
            grid.nearEnd()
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
    // A reset (a tile dropped, the list refreshed) takes the focused tile away with
    // the rest; the focus goes to the tile now in its place, the one before it at the
    // end, or on along the Tab chain when none is left, rather than out of the window.
    // A list emptied to be filled again (a refresh) is waited for while it loads.
    property int _refocusRow: -1
    function _resetCells() {
        const focused = focusedIndex()
        _dropAll()
        if (focused < 0)
            return
        _refocusRow = focused
        Qt.callLater(grid._refocus)
    }
    function _refocus() {
        const row = _refocusRow
        _refocusRow = -1
        if (row < 0 || !_focusFellOut())
            return
        if (engine.count === 0 && refilling) {
            _refocusRow = row
            return
        }
        _sync()
        if (visible && engine.count > 0) {
            focusCell(Math.min(row, engine.count - 1))
            return
        }
        const next = grid.nextItemInFocusChain(true)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    // The focus dropped to the grid or one of its holders with the tile, rather than
    // being moved elsewhere by the user meanwhile.
    function _focusFellOut() {
        const now = grid.Window.activeFocusItem
        for (let at = grid; at; at = at.parent) {
            if (at === now)
                return true
        }
        return !now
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
        cell.implicitHeightChanged.connect(cell, () => engine.measure(cell.index, cell.implicitHeight))
        engine.measure(index, cell.implicitHeight)
        return cell
    }
    // A cell that scrolled away, given another row. Its row is set first, so the
    // height its new item gives it is measured for that row.
    function _reuseCell(cell, index) {
        cell.index = index
        cell.item = engine.data(index, "item")
        cell.copiedAt = engine.data(index, "copiedAt")
        engine.measure(index, cell.implicitHeight)
        return cell
    }
    // Whether a cell that scrolled away may take another row: not while it holds the
    // keyboard focus or a press, which belong to the row the user chose.
    function _reusable(cell) {
        return !cell.activeFocus && !cell.pressed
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
        const spare = []
        for (const key in live) {
            if (keep[key]) {
                ++count
            } else {
                if (_reusable(live[key]))
                    spare.push(live[key])
                else
                    live[key].destroy()
                delete live[key]
            }
        }
        for (let i = 0; i < wanted.length; ++i) {
            const index = wanted[i]
            if (index === rows || live[index] || count >= maxLiveCells)
                continue
            const cell = spare.length > 0 ? _reuseCell(spare.pop(), index) : _makeCell(index)
            if (cell) {
                live[index] = cell
                ++count
            }
        }
        for (let i = 0; i < spare.length; ++i)
            spare[i].destroy()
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
