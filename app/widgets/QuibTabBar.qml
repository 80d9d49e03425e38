pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The bar at the bottom of the window: black, a 2-px white rule on top, and a
// centred row (at most 480 wide) of the tabs in order, one per label. `current` is
// the selected tab's place; a tap on any tab, the selected one too, emits select.
// bottomInset: the window's bottom safe-area inset; without one the labels keep 12.
Rectangle {
    id: bar
    property int current: 0
    property real bottomInset: 0
    property var labels: []
    signal select(int tab)

    // Gives the keyboard focus to a tab (by its place).
    function focusTab(tab) {
        const button = tabs.itemAt(tab)
        if (button)
            button.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    readonly property real _bottom: bottomInset > 0 ? bottomInset : 12
    implicitHeight: 2 + 6 + 48 + _bottom
    color: Theme.black

    Rectangle {
        objectName: "rule"
        width: parent.width
        height: 2
        color: Theme.white
    }

    Row {
        id: row
        objectName: "row"
        y: 2 + 6
        width: Math.min(480, Math.max(0, bar.width - 40))
        x: (bar.width - width) / 2
        height: 48
        // Read as a row of page tabs, each saying its place and whether it is chosen.
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Tabs"
        Repeater {
            id: tabs
            model: bar.labels
            QuibTabButton {
                required property int index
                required property string modelData
                objectName: "tab" + modelData
                width: row.width / bar.labels.length
                height: 48
                label: modelData
                selected: bar.current === index
                action: () => bar.select(index)
            }
        }
    }
}
