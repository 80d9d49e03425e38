import QtQuick
import Quib

// Placeholder: shows one transient message at a time above the bottom edge.
Item {
    id: host
    property string text
    property bool error: false
    function show(text, error) { host.text = text; host.error = !!error; timer.restart() }
    Timer { id: timer; interval: 1600; onTriggered: host.text = "" }
}
