import QtQuick
import QtQuick.Window
import Quib

// The root view: the four tab screens, created once and kept alive side by side,
// above the tab bar; pages (the item screen) are pushed over everything. What the
// rest of the app asks to show over the tabs (messages, the item screen, an item's
// sheet) arrives through the navigator's signals, all handled here.
Item {
    id: root
    required property QuibApp app
    // The window's safe-area insets; the screens keep clear of the top and the
    // sides, the tab bar handles the bottom.
    property real topInset: 0
    property real leftInset: 0
    property real rightInset: 0
    property real bottomInset: 0
    width: 420
    height: 760

    // The title the platform shows for the window, and its clear colour: the
    // window's own clear is the background, so no full-window fill is drawn over
    // it on every frame.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: {
        if (!hostWindow)
            return
        hostWindow.title = "QUIB"
        hostWindow.color = Theme.black
    }

    // Loaded on first use: the sheet brings in the controls library, which start-up
    // can do without, and most runs never open an item screen.
    property Component _sheetComponent: null
    property Component _itemScreenComponent: null

    Connections {
        target: AppScope.navigator
        function onMessage(text, error) { messages.show(text, error) }
        function onItemRequested(feed, index, restash, closeOnDrop) {
            if (!root._itemScreenComponent)
                root._itemScreenComponent = Qt.createComponent(Qt.resolvedUrl("screens/ItemScreen.qml"))
            const page = pages.push(root._itemScreenComponent, {
                feed: feed,
                initialIndex: index,
                restash: restash,
                closeOnDrop: closeOnDrop
            })
            if (page)
                page.done.connect(() => pages.close(page))
        }
        function onActionsRequested(item, restash) {
            if (!root._sheetComponent)
                root._sheetComponent = Qt.createComponent(Qt.resolvedUrl("screens/ActionSheet.qml"))
            // The sheet opens itself as it is made and takes the focus: note first who had it.
            const before = root.Window.activeFocusItem
            const sheet = root._sheetComponent.createObject(overlayLayer, { item: item, restash: restash })
            if (sheet)
                root.returnFocusAfter(sheet, before)
        }
    }

    // Gives the keyboard focus back, once the popup has closed, to whatever had it
    // before (a tile, the item screen), if that is still shown.
    function returnFocusAfter(popup, before) {
        ++root._popupsOpen
        popup.closed.connect(root, function() {
            if (!root)
                return // the view is being torn down with the popup still open
            --root._popupsOpen
            if (before && before.visible)
                before.forceActiveFocus(Qt.PopupFocusReason)
        })
    }

    // Ctrl+1…N choose a tab, Ctrl+PageUp/PageDown step through them; only while the
    // tabs are shown (not under the item screen or a sheet).
    readonly property bool _tabKeys: pages.depth === 1 && root._popupsOpen === 0
    property int _popupsOpen: 0
    // The keyboard focus goes to the chosen tab, so a screen reader says where the
    // user now is (the screen that had the focus may just have been hidden).
    // The focus moves before the choice, so the tab is met already chosen.
    function chooseTab(tab) {
        tabBar.focusTab(tab)
        root.app.tab = tab
    }
    Instantiator {
        model: root.app.tabNames
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
        }
        onObjectAdded: (tab, shortcut) => {
            shortcut.enabled = Qt.binding(() => root._tabKeys)
            shortcut.activated.connect(() => root.chooseTab(tab))
        }
    }
    Shortcut {
        sequence: "Ctrl+PgDown"
        enabled: root._tabKeys
        onActivated: root.chooseTab((root.app.tab + 1) % root.app.tabNames.length)
    }
    Shortcut {
        sequence: "Ctrl+PgUp"
        enabled: root._tabKeys
        onActivated: root.chooseTab((root.app.tab + root.app.tabNames.length - 1) % root.app.tabNames.length)
    }
    // Quits while the window has the focus, as the tray menu's entry says. (A
    // shortcut made by the host never fires here: Qt matches those against widget
    // windows, and this one holds no widget.)
    Shortcut { sequence: "Ctrl+Q"; onActivated: Qt.quit() }
    Binding {
        target: AppScope.navigator
        property: "openOverTabs"
        value: pages.depth > 1 || root._popupsOpen > 0
    }

    // The deck is built with the window; each other tab when it is first chosen
    // (the stash ahead, below), and from then on it is kept alive, so switching
    // back finds it as it was left.
    // The log's first page is still asked for right after the first frame (or a
    // moment after start for a window that starts hidden, the tray's), so the log
    // is filled by the time it is opened.
    property bool _started: false
    // The stash tab too is built on first use; the pictures of its first screenful
    // are read from the disk cache and decoded now, so it shows them with its
    // first frame (offline as well) rather than decoding them as it opens.
    on_StartedChanged: {
        if (AppScope.log && AppScope.log.isEmpty)
            AppScope.log.loadMore()
        if (AppScope.stash) {
            const side = Math.ceil(body.width / 2 * Screen.devicePixelRatio)
            // A stash with something in it is the tab most opened after the deck:
            // once its first pictures are ready it is built, a piece at a time
            // while the window is idle, so the first switch to it only draws. An
            // empty one costs nothing to build later.
            AppScope.stash.preparePictures(8, Qt.size(side, 2 * side)).then(() => {
                if (AppScope.stash.count > 0)
                    root._tabLoaders[QuibApp.Stash].buildAhead()
            })
        }
    }
    Connections {
        target: root.hostWindow
        enabled: !root._started
        function onFrameSwapped() { root._started = true }
    }
    Timer { running: !root._started; interval: 300; onTriggered: root._started = true }
    component LazyTab: Loader {
        required property int tab
        required property int current
        property bool eager: false
        readonly property bool chosen: current === tab
        anchors.fill: parent
        active: false
        visible: chosen
        enabled: visible
        // Chosen while it is still being built ahead: finished at once.
        onChosenChanged: if (chosen) { asynchronous = false; active = true }
        Component.onCompleted: if (chosen || eager) active = true
        function buildAhead() {
            if (active) return
            asynchronous = true
            active = true
        }
    }
    property var _tabLoaders: []
    // Each tab's screen, by the tab's name (QuibApp's list of the tabs gives the
    // names, their order and their number).
    readonly property var _screens: ({
        QUIB: deckScreen,
        STASH: stashScreen,
        PUSH: pushScreen,
        LOG: logScreen
    })
    Component { id: lazyTab; LazyTab {} }
    Component { id: deckScreen; DeckScreen { objectName: "deckScreen" } }
    Component { id: stashScreen; StashScreen { objectName: "stashScreen" } }
    Component { id: pushScreen; PushScreen { objectName: "pushScreen" } }
    Component { id: logScreen; LogScreen { objectName: "logScreen" } }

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
            // What the screens draw ends where the tab bar starts (a card dragged down
            // goes under the bar), so the bar needs no black of its own over the
            // window's black.
            Item {
                objectName: "screens"
                width: parent.width
                height: tabBar.y
                clip: true
                Item {
                    id: body
                    objectName: "body"
                    readonly property real room: parent.width - root.leftInset - root.rightInset
                    y: root.topInset
                    height: tabBar.y - y
                    width: Math.max(0, Math.min(room, 520))
                    x: root.leftInset + (room - width) / 2
                    // One loader per tab, made as the view is (made here rather than by a
                    // Repeater, so that each screen is an object child of the view and found
                    // by name).
                    Component.onCompleted: {
                        const names = root.app.tabNames
                        for (let tab = 0; tab < names.length; ++tab) {
                            const loader = lazyTab.createObject(body, {
                                tab: tab,
                                current: root.app.tab,
                                eager: tab === QuibApp.Quib,
                                sourceComponent: root._screens[names[tab]]
                            })
                            loader.current = Qt.binding(() => root.app.tab)
                            root._tabLoaders.push(loader)
                        }
                    }
                }
            }
            QuibTabBar {
                id: tabBar
                objectName: "tabBar"
                color: "transparent"
                bottomInset: root.bottomInset
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                labels: root.app.tabNames
                current: root.app.tab
                onSelect: (tab) => root.app.tab = tab
            }
        }
    }

    Item { id: overlayLayer; anchors.fill: parent; z: 10 }
    MessageHost { id: messages; objectName: "messages"; anchors.fill: parent; z: 20; bottomMargin: tabBar.height }
}
