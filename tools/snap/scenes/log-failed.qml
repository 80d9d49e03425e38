import QtQuick
import Quib

// The log when its first page fails: COULD NOT LOAD and RETRY.
Item {
    property var root
    property var app
    property string service: "failing"
    function start() { app.tab = QuibApp.Log }
}
