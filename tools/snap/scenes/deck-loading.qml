import QtQuick
import Quib

// The deck while its first cards are on their way: the spinner.
Item {
    property var root
    property var app
    property string service: "slow"
    function start() { app.tab = QuibApp.Quib }
}
