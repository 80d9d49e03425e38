import QtQuick
import Quib
import "lib/find.js" as Find

// The push tab while a push runs (the service never answers).
Item {
    property var root
    property var app
    property string service: "slow"
    property bool ready: false
    function start() {
        app.tab = QuibApp.Push
        const push = Find.byName(root, "pushScreen")
        push.controller.url = "http://127.0.0.1/never.gif"
        push.controller.submitUrl()
        settle.start()
    }
    Timer { id: settle; interval: 300; onTriggered: ready = true }
}
