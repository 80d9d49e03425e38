import QtQuick
import Quib

// The item screen over the log, on its second picture.
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = QuibApp.Log; open.start() }
    Timer {
        id: open; interval: 100; repeat: true
        onTriggered: {
            if (AppScope.log.count < 3) return
            stop()
            AppScope.navigator.openItem(AppScope.log, 1)
            settle.start()
        }
    }
    Timer { id: settle; interval: 800; onTriggered: ready = true }
}
