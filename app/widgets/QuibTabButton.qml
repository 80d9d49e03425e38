import QtQuick
import Quib

// One label of the tab bar: display(24), accent when selected, else grey.
// A tap anywhere on it runs `action`, also when it is already selected.
Pressable {
    id: tab
    property string label
    property bool selected: false
    property var action: null
    implicitHeight: 48
    focusInset: 2

    // A page tab that says whether it is the chosen one. Orca 43 does not voice a
    // page tab's selected state, but reads its description when the tab gets the
    // focus, and reads the focused tab again when its checked state changes (Enter).
    // So the chosen tab is selected and checked, and its description says so.
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.description: selected ? "selected" : ""
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.checkable: true
    Accessible.checked: selected

    // Called through a local: the linter cannot tell a var property holds a function.
    onActivated: {
        const run = tab.action
        if (typeof run === "function")
            run()
    }

    DisplayText {
        objectName: "label"
        // The tab's own name says it.
        Accessible.ignored: true
        anchors.centerIn: parent
        size: 24
        text: tab.label
        color: tab.selected ? Theme.accent : tab.hovered ? Theme.white : Theme.muted
    }
}
