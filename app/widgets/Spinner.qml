import QtQuick
import Quib

// An indeterminate progress ring; it turns only while it is visible.
Item {
    id: spinner
    property color color: Theme.idleBorder
    property real strokeWidth: 2
    property real size: 22
    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: ring
        width: spinner.size
        height: spinner.size
        anchors.centerIn: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = spinner.color
            ctx.lineWidth = spinner.strokeWidth
            ctx.beginPath()
            const r = (spinner.size - spinner.strokeWidth) / 2
            ctx.arc(spinner.size / 2, spinner.size / 2, r, -Math.PI / 2, Math.PI)
            ctx.stroke()
        }
    }
    // One turn a second in eight steps: the window is drawn again eight times a
    // second, not at the display's full rate, so a screen of pictures that wait
    // on a slow server costs next to nothing. Nothing turns while the ring is
    // hidden or its window is not shown.
    Timer {
        objectName: "spinnerStep"
        interval: 125
        repeat: true
        running: spinner.visible && spinner.Window.visibility !== Window.Hidden
                 && spinner.Window.visibility !== Window.Minimized
        onTriggered: ring.rotation = (ring.rotation + 45) % 360
    }
    onColorChanged: ring.requestPaint()
    onStrokeWidthChanged: ring.requestPaint()
    onSizeChanged: ring.requestPaint()
}
