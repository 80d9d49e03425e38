import QtQuick
import Quib

// The deck when the service cannot be reached: its failure state.
Item {
    property var root
    property var app
    property string service: "down"
    function start() { app.tab = QuibApp.Quib }
}
