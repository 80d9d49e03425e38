import QtQuick
import Quib

// The log tab: the first page of the service's log.
Item {
    property var root
    property var app
    function start() { app.tab = QuibApp.Log }
}
