pragma Singleton
import QtQuick
import Quib

// What can be done to one item from any screen, and the one way to show a transient
// message. The waiting work lives in ItemActions (C++); this module opens the sheet
// and the item screen and hands the calls on.
QtObject {
    id: actions

    // Loaded on first use: the sheet and the item screen use this module themselves, so
    // naming them here directly would make the module depend on itself.
    property Component _sheetComponent: null
    property Component _itemScreenComponent: null
    function _sheet() {
        if (!_sheetComponent)
            _sheetComponent = Qt.createComponent(Qt.resolvedUrl("widgets/ActionSheet.qml"))
        return _sheetComponent
    }
    function _itemScreen() {
        if (!_itemScreenComponent)
            _itemScreenComponent = Qt.createComponent(Qt.resolvedUrl("screens/ItemScreen.qml"))
        return _itemScreenComponent
    }

    // Shows a message on the application's message host while `view` still exists.
    function notify(view, text, error) {
        if (view && AppScope.messenger)
            AppScope.messenger.show(text, !!error)
    }
    // Shows a message on the given host (anything with show(text, error)).
    function notifyWith(host, text, error) {
        if (host)
            host.show(text, !!error)
    }

    // Opens the item's action sheet over the whole window and returns it. `onDropped`
    // runs after the item was dropped from the stash through it; `restash` (default
    // true) decides whether COPY MARKDOWN records the item in the stash again.
    function showItemActions(view, item, onDropped, restash) {
        const overlay = AppScope.shell ? AppScope.shell.overlay : null
        if (!overlay || !item || !item.valid)
            return null
        const sheet = _sheet().createObject(overlay, {
            parent: overlay,
            item: item,
            onDropped: typeof onDropped === "function" ? onDropped : null,
            restash: restash !== false
        })
        if (sheet)
            sheet.open()
        return sheet
    }

    function copyMarkdown(view, item, stash) {
        return ItemActions.copyMarkdown(view, item, stash !== false)
    }
    function copyUrl(view, item) {
        return ItemActions.copyUrl(view, item)
    }
    function shareItem(item) {
        return ItemActions.shareItem(item)
    }
    function openInBrowser(item) {
        return ItemActions.openInBrowser(item)
    }

    // Pushes the item screen over the whole window (tab bar included) on `feed`, first
    // showing the item at `index`; returns the screen.
    function openItem(view, feed, index, onDropped, restash) {
        if (!AppScope.shell || !feed)
            return null
        return AppScope.shell.pushPage(_itemScreen(), {
            feed: feed,
            initialIndex: index,
            onDropped: typeof onDropped === "function" ? onDropped : null,
            restash: restash !== false
        })
    }
}
