import QtQuick
import Quib
import "lib/find.js" as Find

// The push tab when the service refuses an address: its message in red, the text kept.
Item {
    id: scene
    property var root
    property var app
    property bool ready: false
    function start() {
        app.tab = QuibApp.Push
        const screen = Find.byName(root, "pushScreen")
        screen.controller.url = "ftp://example.invalid/a.gif"
        screen.controller.submitUrl()
        done.start()
    }
    Timer {
        id: done; interval: 50; repeat: true
        onTriggered: {
            if (Find.byName(scene.root, "pushScreen").controller.busy) return
            stop()
            scene.ready = true
        }
    }
}
