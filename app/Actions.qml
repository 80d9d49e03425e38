pragma Singleton
import QtQuick
import Quib

// Placeholder: what can be done to one item from any screen, and transient messages.
QtObject {
    function notify(view, text, error) {
        if (view && AppScope.messenger)
            AppScope.messenger.show(text, !!error)
    }
    function notifyWith(host, text, error) {
        if (host)
            host.show(text, !!error)
    }
    function showItemActions(view, item, onDropped, restash) {}
    function copyMarkdown(view, item, stash) {}
    function copyUrl(view, item) {}
    function shareItem(item) {}
    function openInBrowser(item) {}
    function openItem(view, feed, index, onDropped, restash) {}
}
