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
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000; loops: Animation.Infinite
            running: spinner.visible
        }
    }
    onColorChanged: ring.requestPaint()
    onStrokeWidthChanged: ring.requestPaint()
    onSizeChanged: ring.requestPaint()
}
