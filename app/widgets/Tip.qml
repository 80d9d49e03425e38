import QtQuick
import Quib

// A tool tip for an icon-only control: a small caption box under its parent that
// appears after the pointer has rested on it for a moment. Drawn by hand so that
// screens made at start-up need not load the controls library.
Rectangle {
    id: tip
    property string text
    property bool shown: false
    readonly property bool showing: shown && _rested

    property bool _rested: false
    onShownChanged: { _rested = false; if (shown) rest.restart(); else rest.stop() }
    Timer { id: rest; interval: 600; onTriggered: tip._rested = true }

    visible: showing
    z: 100
    x: 0
    y: parent ? parent.height + 4 : 0
    width: label.implicitWidth + 16
    height: label.implicitHeight + 10
    radius: 4
    color: Theme.black
    border.width: 1
    border.color: Theme.white
    // The control's own name carries the same words to a screen reader.
    Accessible.ignored: true
    CaptionText { id: label; anchors.centerIn: parent; text: tip.text; color: Theme.white }
}
