import QtQuick
import Quib
import "lib/find.js" as Find

// A picture file dropped on the push tab: it is shown with PUSH IT and CANCEL
// before anything is sent.
Item {
    property var root
    property var app
    property bool ready: false
    function start() {
        app.tab = 2
        Find.byName(root, "pushScreen").controller.dropUrl(
            Qt.resolvedUrl("../../refservice/samples/08-shipit.gif"))
        settle.start()
    }
    Timer { id: settle; interval: 500; onTriggered: ready = true }
}
