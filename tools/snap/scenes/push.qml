import QtQuick
import Quib

// The push tab.
Item {
    property var root
    property var app
    function start() { app.tab = QuibApp.Push }
}
