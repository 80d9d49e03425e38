import QtQuick
import Quib

// The stash tab (an empty stash: every scene starts with none).
Item {
    property var root
    property var app
    function start() { app.tab = QuibApp.Stash }
}
