import QtQuick
import QtQuick.Controls.Basic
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
    width: 420
    height: 760

    function pushPage(component, properties) {
        return pages.push(component, properties)
    }
    function closePage(page) {
        if (!page || pages.depth < 2)
            return
        if (pages.currentItem === page)
            pages.pop()
        else
            pages.pop(page)  // unwinds to the page's predecessor
    }

    Component.onCompleted: { AppScope.shell = root; AppScope.messenger = messages }
    Component.onDestruction: { if (AppScope.shell === root) AppScope.shell = null; if (AppScope.messenger === messages) AppScope.messenger = null }

    Rectangle { anchors.fill: parent; color: Theme.black }

    StackView {
        id: pages
        anchors.fill: parent
        initialItem: Item {
            id: tabs
            Item {
                id: body
                anchors.top: parent.top
                anchors.bottom: tabBar.top
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 520)
                DeckScreen { anchors.fill: parent; visible: root.app.tab === 0; enabled: visible }
                StashScreen { anchors.fill: parent; visible: root.app.tab === 1; enabled: visible }
                PushScreen { anchors.fill: parent; visible: root.app.tab === 2; enabled: visible }
                LogScreen { anchors.fill: parent; visible: root.app.tab === 3; enabled: visible }
            }
            QuibTabBar {
                id: tabBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                current: root.app.tab
                onSelect: (tab) => root.app.tab = tab
            }
        }
    }

    Item { id: overlayLayer; anchors.fill: parent; z: 10 }
    MessageHost { id: messages; anchors.fill: parent; z: 20 }
}
