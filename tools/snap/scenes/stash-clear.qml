import QtQuick
import Quib
import "lib/find.js" as Find

// The confirmation before the stash is cleared.
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = QuibApp.Stash; fill.start() }
    Timer {
        id: fill; interval: 100; repeat: true
        onTriggered: {
            if (AppScope.log.count < 3) return
            stop()
            for (let i = 2; i >= 0; --i)
                AppScope.stash.add(AppScope.log.itemAt(i))
            Find.byName(root, "stashScreen")._confirmClear()
            settle.start()
        }
    }
    Timer { id: settle; interval: 600; onTriggered: ready = true }
}
