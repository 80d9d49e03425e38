import QtQuick

// Turns a wheel or trackpad gesture into a single page step: the first event of a
// gesture steps, the rest are swallowed until the wheel has been quiet for a moment.
MouseArea {
    id: area
    signal step(int direction)
    property int quietMs: 220
    property bool _inGesture: false

    acceptedButtons: Qt.NoButton
    onWheel: (wheel) => {
        const dy = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y
        quiet.restart()
        if (_inGesture || dy === 0)
            return
        _inGesture = true
        area.step(dy < 0 ? 1 : -1)
    }
    Timer {
        id: quiet
        interval: area.quietMs
        onTriggered: area._inGesture = false
    }
}
