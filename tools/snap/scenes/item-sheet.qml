import QtQuick
import Quib

// The action sheet of a log item that is already in the stash (STASH DROP).
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = QuibApp.Log; open.start() }
    Timer {
        id: open; interval: 100; repeat: true
        onTriggered: {
            if (AppScope.log.count < 1) return
            stop()
            const item = AppScope.log.itemAt(0)
            AppScope.stash.add(item)
            AppScope.navigator.showActions(item)
            settle.start()
        }
    }
    Timer { id: settle; interval: 800; onTriggered: ready = true }
}
