import QtQuick
import Quib
import "lib/find.js" as Find

// The end of the log: every page loaded, the tail reads "— END —".
Item {
    property var root
    property var app
    property bool ready: false
    property int steady: 0
    function start() { app.tab = QuibApp.Log; scroll.start() }
    Timer {
        id: scroll; interval: 150; repeat: true
        onTriggered: {
            const grid = Find.byName(root, "logGrid")
            if (!grid || AppScope.log.count === 0) return
            const end = Math.max(0, grid.contentHeight - grid.height)
            // Heights settle as pictures arrive; stay at the end until they stop changing.
            steady = grid.contentY === end ? steady + 1 : 0
            grid.contentY = end
            if (AppScope.log.hasMore || AppScope.log.loading || steady < 4) return
            stop()
            ready = true
        }
    }
}
