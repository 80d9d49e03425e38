import QtQuick
import Quib

// Small print: IBM Plex Mono 11, letter spacing 0.8, muted grey unless told otherwise.
Text {
    color: Theme.muted
    font.family: Theme.monoFamily
    font.pixelSize: 11
    font.letterSpacing: 0.8
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
