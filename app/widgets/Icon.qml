import QtQuick

// The few glyphs the buttons use, drawn as antialiased strokes at the screen's
// pixel density: "cross", "check" and "addPhoto" (a picture outline with a plus).
Canvas {
    id: icon
    property string name
    property color color: "white"
    property real size: 24
    implicitWidth: size
    implicitHeight: size
    renderStrategy: Canvas.Immediate

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const s = icon.size
        ctx.strokeStyle = icon.color
        ctx.lineWidth = Math.max(1.5, s * 0.1)
        ctx.lineCap = "square"
        ctx.lineJoin = "miter"
        ctx.beginPath()
        if (icon.name === "cross") {
            ctx.moveTo(s * 0.22, s * 0.22); ctx.lineTo(s * 0.78, s * 0.78)
            ctx.moveTo(s * 0.78, s * 0.22); ctx.lineTo(s * 0.22, s * 0.78)
        } else if (icon.name === "check") {
            ctx.moveTo(s * 0.14, s * 0.52); ctx.lineTo(s * 0.39, s * 0.77); ctx.lineTo(s * 0.88, s * 0.27)
        } else if (icon.name === "addPhoto") {
            ctx.lineWidth = Math.max(1.25, s * 0.08)
            ctx.lineCap = "butt"
            // The picture's outline, open at the top right where the plus stands.
            ctx.moveTo(s * 0.56, s * 0.16); ctx.lineTo(s * 0.12, s * 0.16); ctx.lineTo(s * 0.12, s * 0.88)
            ctx.lineTo(s * 0.84, s * 0.88); ctx.lineTo(s * 0.84, s * 0.46)
            // Hills inside it.
            ctx.moveTo(s * 0.24, s * 0.74); ctx.lineTo(s * 0.40, s * 0.54); ctx.lineTo(s * 0.52, s * 0.68)
            ctx.lineTo(s * 0.60, s * 0.60); ctx.lineTo(s * 0.72, s * 0.74)
            // The plus.
            ctx.moveTo(s * 0.78, s * 0.04); ctx.lineTo(s * 0.78, s * 0.34)
            ctx.moveTo(s * 0.63, s * 0.19); ctx.lineTo(s * 0.93, s * 0.19)
        }
        ctx.stroke()
    }
}
