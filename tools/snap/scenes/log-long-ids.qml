import QtQuick
import Quib

// The log tab over ids of nineteen digits: each tile's id stays clear of its label.
Item {
    property var root
    property var app
    property string service: "long-ids"
    function start() { app.tab = QuibApp.Log }
}
