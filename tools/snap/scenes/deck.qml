import QtQuick
import Quib

// The deck tab: the first cards of the random deck.
Item {
    property var root
    property var app
    function start() { app.tab = QuibApp.Quib }
}
