import QtQuick
import Quib

// The item screen on an id of nineteen digits: the number stays clear of the
// position and the format on its right.
Item {
    property var root
    property var app
    property bool ready: false
    property string service: "long-ids"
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
