import QtQuick
import Quib
import "lib/find.js" as Find

// An image address pasted or dropped on the push tab, waiting for the user's yes.
Item {
    property var root
    property var app
    property bool ready: false
    function start() {
        app.tab = 2
        Find.byName(root, "pushScreen").controller.dropUrl("https://images.example/reactions/ship-it-now.gif")
        settle.start()
    }
    Timer { id: settle; interval: 300; onTriggered: ready = true }
}
