import QtQuick
import Quib

// The log while its first page has not arrived: the loading state.
Item {
    property var root
    property var app
    property string service: "slow"
    function start() { app.tab = QuibApp.Log }
}
