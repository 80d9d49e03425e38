import QtQuick
import QtQuick.Window
import Quib

// The root view: the four tab screens, created once and kept alive side by side,
// above the tab bar; pages (the item screen) are pushed over everything.
// It is also the shell through which actions open pages and sheets:
//   pushPage(component, properties) -> the page item; closePage(page)
//   overlay: the item that sheets and dialogs use as their parent (covers the window)
Item {
    id: root
    required property QuibApp app
    property alias overlay: overlayLayer
    // The window's safe-area insets; the screens keep clear of the top and the
    // sides, the tab bar handles the bottom.
    property real topInset: 0
    property real leftInset: 0
    property real rightInset: 0
    property real bottomInset: 0
    width: 420
    height: 760

    // The title the platform shows for the window.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: if (hostWindow) hostWindow.title = "QUIB"

    function pushPage(component, properties) {
        return pages.push(component, properties)
    }
    function closePage(page) {
        pages.close(page)
    }

    // The deck is built with the window; each other tab when it is first chosen,
    // and from then on it is kept alive, so switching back finds it as it was left.
    // The log's first page is still asked for right after the first frame (or a
    // moment after start for a window that starts hidden, the tray's), so the log
    // is filled by the time it is opened.
    property bool _started: false
    on_StartedChanged: if (AppScope.log && AppScope.log.isEmpty) AppScope.log.loadMoreLater()
    Connections {
        target: root.hostWindow
        enabled: !root._started
        function onFrameSwapped() { root._started = true }
    }
    Timer { running: !root._started; interval: 300; onTriggered: root._started = true }
    component LazyTab: Loader {
        required property int tab
        readonly property bool _chosen: root.app.tab === tab
        anchors.fill: parent
        active: false
        on_ChosenChanged: if (_chosen) active = true
        Component.onCompleted: if (_chosen) active = true
    }

    Component.onCompleted: { AppScope.shell = root; AppScope.messenger = messages }
    Component.onDestruction: { if (AppScope.shell === root) AppScope.shell = null; if (AppScope.messenger === messages) AppScope.messenger = null }

    Rectangle { anchors.fill: parent; color: Theme.black }

    // The tabs at the bottom of a stack of full-window pages. Only the top layer is
    // shown and gets input; a closed page is destroyed with those above it.
    FocusScope {
        id: pages
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        property var _pages: []
        readonly property int depth: _pages.length + 1
        readonly property Item currentItem: _pages.length > 0 ? _pages[_pages.length - 1] : tabs

        function push(component, properties) {
            // Made at its full size, so that it lays itself out (a pager at its first
            // page) for the size it is shown at.
            const page = component.createObject(pages, Object.assign({ width: pages.width, height: pages.height }, properties || {}))
            if (!page)
                return null
            page.anchors.fill = pages
            // A page below the top is hidden: its pictures stop and it takes no input
            // (pointer handlers would otherwise see presses through the page above).
            if (_pages.length > 0)
                _pages[_pages.length - 1].visible = false
            _pages = _pages.concat([page])
            page.forceActiveFocus()
            return page
        }
        function close(page) {
            const at = _pages.indexOf(page)
            if (at < 0)
                return
            const gone = _pages.slice(at)
            _pages = _pages.slice(0, at)
            for (let i = gone.length - 1; i >= 0; --i) {
                gone[i].visible = false
                gone[i].destroy()
            }
            if (_pages.length > 0)
                _pages[_pages.length - 1].visible = true
            currentItem.forceActiveFocus()
        }

        FocusScope {
            id: tabs
            anchors.fill: parent
            focus: true
            visible: pages.currentItem === tabs
            Item {
                id: body
                objectName: "body"
                readonly property real room: parent.width - root.leftInset - root.rightInset
                y: root.topInset
                height: tabBar.y - y
                width: Math.max(0, Math.min(room, 520))
                x: root.leftInset + (room - width) / 2
                DeckScreen { objectName: "deckScreen"; anchors.fill: parent; visible: root.app.tab === 0; enabled: visible }
                LazyTab {
                    tab: 1
                    sourceComponent: Component {
                        StashScreen { objectName: "stashScreen"; visible: root.app.tab === 1; enabled: visible }
                    }
                }
                LazyTab {
                    tab: 2
                    sourceComponent: Component {
                        PushScreen { objectName: "pushScreen"; visible: root.app.tab === 2; enabled: visible }
                    }
                }
                LazyTab {
                    tab: 3
                    sourceComponent: Component {
                        LogScreen { objectName: "logScreen"; visible: root.app.tab === 3; enabled: visible }
                    }
                }
            }
            QuibTabBar {
                id: tabBar
                objectName: "tabBar"
                bottomInset: root.bottomInset
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                current: root.app.tab
                onSelect: (tab) => root.app.tab = tab
            }
        }
    }

    Item { id: overlayLayer; anchors.fill: parent; z: 10 }
    MessageHost { id: messages; objectName: "messages"; anchors.fill: parent; z: 20; bottomMargin: tabBar.height }
}
