pragma Singleton
import QtQuick

// Placeholder: the look's values, filled in by the shell work.
QtObject {
    readonly property color accent: "#ffc6ff00"
    readonly property color failure: "#ffff3b30"
    readonly property color muted: "#ff8a8a8a"
    readonly property color idleBorder: "#ff5a5a5a"
    readonly property color divider: "#ff3a3a3a"
    readonly property color darkBackground: "#ff121212"
    readonly property color black: "#ff000000"
    readonly property color white: "#ffffffff"
    readonly property string monoFamily: "IBM Plex Mono"
    readonly property string displayFamily: "Bebas Neue"

    function caption(color) {
        return { family: monoFamily, size: 11, letterSpacing: 0.8, color: color === undefined ? muted : color }
    }
    function display(size, color) {
        return { family: displayFamily, size: size, letterSpacing: 0.02 * size, lineHeight: 0.9 * size,
                 color: color === undefined ? white : color }
    }
}
