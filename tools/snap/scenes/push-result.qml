import QtQuick
import Quib
import "lib/find.js" as Find

// The push tab after a successful push: the pushed item and its message.
Item {
    property var root
    property var app
    property bool ready: false
    function start() { app.tab = QuibApp.Push; push.start() }
    Timer {
        id: push; interval: 100; repeat: true
        onTriggered: {
            if (AppScope.log.count < 1) return
            stop()
            const screen = Find.byName(root, "pushScreen")
            screen.controller.url = AppScope.log.itemAt(0).imageUrl
            screen.controller.submitUrl()
            done.start()
        }
    }
    Timer {
        id: done; interval: 50; repeat: true
        onTriggered: {
            const screen = Find.byName(root, "pushScreen")
            if (screen.controller.busy || !screen.controller.hasPushed) return
            stop()
            ready = true
        }
    }
}
