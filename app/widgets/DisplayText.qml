import QtQuick
import Quib

// Big type in the theme's display style at `size`. A fixed line height leaves the first line at the face's natural height; the
// negative padding takes the difference back, half above and half below, so every
// line (the first too) is 0.9 × size tall.
Text {
    id: display
    property real size: 24
    readonly property var _style: Theme.display(size)
    color: _style.color
    font.family: _style.family
    font.styleName: _style.styleName
    font.pixelSize: _style.size
    font.letterSpacing: _style.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: _style.lineHeight
    topPadding: -(metrics.height - lineHeight) / 2
    bottomPadding: topPadding
    // Screen titles set the Heading role.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics { id: metrics; font: display.font }
}
