import QtQuick
import Quib

// Small print in the theme's caption style, muted grey unless told otherwise.
Text {
    readonly property var _style: Theme.caption()
    color: _style.color
    font.family: _style.family
    font.pixelSize: _style.size
    font.letterSpacing: _style.letterSpacing
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
