import QtQuick
import Quib
import "lib/find.js" as Find

// The stash with five entries: the two newest highlighted.
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = QuibApp.Stash; fill.start() }
    Timer {
        id: fill; interval: 100; repeat: true
        onTriggered: {
            if (AppScope.log.count < 5) return
            stop()
            for (let i = 4; i >= 0; --i)
                AppScope.stash.add(AppScope.log.itemAt(i))
            ready = true
        }
    }
}
