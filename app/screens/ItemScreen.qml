pragma ComponentBehavior: Bound
import QtQuick
import Quib

// One image at a time, large, paging vertically through a feed (the log or the stash).
// Pushed over the whole window by the root when the navigator asks for it; closed by
// its back button, by itself when the feed runs empty, or after a drop when its
// opener asked for that (`closeOnDrop`). It asks to be closed with done().
FocusScope {
    id: screen
    objectName: "itemScreen"

    property ItemFeed feed: null
    property int initialIndex: 0
    property bool restash: true
    property bool closeOnDrop: false

    signal done()

    readonly property alias currentIndex: pager.currentIndex
    readonly property int count: pages.count
    property bool _closing: false
    // The page whose sheet is open, -1 when none.
    property int _sheetPage: -1

    function close() {
        if (_closing)
            return
        _closing = true
        done()
    }

    // The feed asks for its next page when the shown page nears the last loaded one.
    function _maybeLoad(index) {
        if (feed)
            feed.loadMoreNear(index)
    }

    // The item's sheet with this screen's restash. A drop closes the screen only when
    // the opener asked for that, and only if the page that opened the sheet is still
    // there by the time the store has been written. Pages only come and go at the end
    // of the pager, so the page is there while its index is below the page count,
    // however late the pager gets round to deleting a removed delegate.
    function _sheet(at, item) {
        _sheetPage = at
        AppScope.navigator.showActions(item, restash)
    }

    Connections {
        target: AppScope.navigator
        function onDropped() {
            const at = screen._sheetPage
            screen._sheetPage = -1
            if (screen.closeOnDrop && at >= 0 && at < pages.count)
                screen.close()
        }
    }

    // The shown page's picture takes the keyboard focus when the screen opens and
    // when the keys page on (if the focus was on this screen), so a screen reader
    // says which item is on show.
    function _focusShownPicture() {
        if (pager.currentItem)
            (pager.currentItem as ItemScreenPage).focusPicture()
    }
    function _refocusAfterPaging() {
        const now = screen.Window.activeFocusItem
        for (let at = now; at; at = at.parent) {
            if (at === screen) {
                _focusShownPicture()
                return
            }
        }
    }

    function pageBy(step) {
        const target = Math.max(0, Math.min(pages.count - 1, pager.currentIndex + step))
        if (target !== pager.currentIndex)
            pager.currentIndex = target
    }

    // Emptiness is checked right after the frame so a feed that is refilled in the same
    // turn does not close the screen; the closing flag keeps it to one close.
    function _closeSoonIfEmpty() {
        // Qt.callLater through a local: the linter takes it for a plain property.
        const later = Qt.callLater
        later(screen._closeIfEmpty)
    }
    function _closeIfEmpty() {
        if (pages.count === 0)
            close()
    }

    ItemActions {
        id: itemActions
        stash: AppScope.stash
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
    }
    // The item of the page on show, read when a key asks for it (one page per feed row).
    function _shownItem() {
        const at = pager.currentIndex
        return feed && at >= 0 && at < feed.count ? feed.itemAt(at) : undefined
    }

    focus: true
    Keys.onPressed: (event) => {
        // Ctrl+C copies what COPY MARKDOWN copies; with Shift, the page address.
        const shown = _shownItem()
        if ((event.modifiers & Qt.ControlModifier) && event.key === Qt.Key_C && shown) {
            if (event.modifiers & Qt.ShiftModifier)
                itemActions.copyUrl(shown)
            else
                itemActions.copyMarkdown(shown, restash)
            event.accepted = true
            return
        }
        if (Keyboard.opensMenu(event) && shown) {
            _sheet(pager.currentIndex, shown)
            event.accepted = true
            return
        }
        if (event.modifiers & ~Qt.KeypadModifier)
            return
        switch (event.key) {
        case Qt.Key_Down:
        case Qt.Key_PageDown:
            pageBy(1); break
        case Qt.Key_Up:
        case Qt.Key_PageUp:
            pageBy(-1); break
        case Qt.Key_Escape:
        case Qt.Key_Back:
            close(); break
        default:
            return
        }
        event.accepted = true
    }

    Component.onCompleted: {
        const start = Math.max(0, Math.min(initialIndex, pages.count - 1))
        pager.highlightMoveDuration = 0
        pager.currentIndex = start
        pager.positionViewAtIndex(start, ListView.Beginning)
        pager.highlightMoveDuration = pager.slideMs
        _maybeLoad(initialIndex)
        forceActiveFocus()
        // The pager makes its pages at its next layout.
        const later = Qt.callLater
        later(screen._focusShownPicture)
        if (pages.count === 0)
            screen._closeSoonIfEmpty()
    }

    Rectangle { anchors.fill: parent; color: Theme.black }

    FeedPagesModel {
        id: pages
        rows: screen.feed ? screen.feed.model : null
        onCountChanged: if (count === 0) screen._closeSoonIfEmpty()
    }

    ListView {
        id: pager
        objectName: "pager"
        anchors.fill: parent
        model: pages
        orientation: ListView.Vertical
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: height
        // A key or a wheel step slides to the next page briefly, as desktop viewers
        // page, rather than in a long glide the user waits out.
        readonly property int slideMs: 150
        highlightMoveDuration: slideMs
        boundsBehavior: Flickable.StopAtBounds
        // The pages on either side are made, and their pictures loaded, while the
        // user looks at this one, so a step slides the next picture in from its
        // first frame. A pixel past each edge takes in the neighbour that touches
        // it and no page further; a step makes the next neighbour as it settles.
        // (The view's cache buffer would fill only in the direction last moved.)
        cacheBuffer: 0
        displayMarginBeginning: 1
        displayMarginEnd: 1
        clip: true
        onCurrentIndexChanged: {
            if (currentIndex < 0)
                return
            screen._maybeLoad(currentIndex)
            // Qt.callLater through a local: the linter takes it for a plain property.
            const later = Qt.callLater
            later(screen._refocusAfterPaging)
        }

        delegate: ItemScreenPage {
            required property int index
            required property var model
            width: pager.width
            height: pager.height
            item: model.item
            restash: screen.restash
            current: ListView.isCurrentItem
            counter: (index + 1) + " / " + pages.count + (screen.feed && screen.feed.hasMore ? "+" : "")
            onBack: screen.close()
            onOpenActions: screen._sheet(index, item)
        }
    }

    // A wheel or trackpad gesture moves one page, however many events it sends.
    WheelPager {
        anchors.fill: parent
        onStep: (direction) => screen.pageBy(direction)
    }
}
