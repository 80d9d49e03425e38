import QtQuick
import Quib

// Big type: Bebas Neue at `size`, letter spacing 0.02 × size, line height 0.9 × size.
// A fixed line height leaves the first line at the face's natural height; the
// negative padding takes the difference back, half above and half below, so every
// line (the first too) is 0.9 × size tall.
Text {
    id: display
    property real size: 24
    color: Theme.white
    font.family: Theme.displayFamily
    font.styleName: Theme.displayStyle
    font.pixelSize: size
    font.letterSpacing: 0.02 * size
    lineHeightMode: Text.FixedHeight
    lineHeight: 0.9 * size
    topPadding: -(metrics.height - lineHeight) / 2
    bottomPadding: topPadding
    // Screen titles set the Heading role.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics { id: metrics; font: display.font }
}
