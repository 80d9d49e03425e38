import QtQuick
import Quib

// Big type: Bebas Neue at `size`, letter spacing 0.02 × size, line height 0.9 × size.
Text {
    property real size: 24
    color: Theme.white
    font.family: Theme.displayFamily
    font.styleName: Theme.displayStyle
    font.pixelSize: size
    font.letterSpacing: 0.02 * size
    lineHeightMode: Text.FixedHeight
    lineHeight: 0.9 * size
}
