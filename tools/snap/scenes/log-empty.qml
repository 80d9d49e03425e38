import QtQuick
import Quib

// The log of a service without any images.
Item {
    property var root
    property var app
    property string service: "empty"
    function start() { app.tab = QuibApp.Log }
}
