import QtQuick
import Quib
import "lib/find.js" as Find

// The log with the keyboard focus on its first tile: the accent focus ring.
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = 3; wait.start() }
    Timer {
        id: wait; interval: 100; repeat: true
        onTriggered: {
            const grid = Find.byName(root, "logGrid")
            if (!grid || !grid.cellAt(0)) return
            stop()
            // As after a key: the ring marks keyboard focus only.
            FocusVisibility.byKeyboard = true
            grid.focusCell(0)
            ready = true
        }
    }
}
