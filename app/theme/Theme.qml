pragma Singleton
import QtQuick

// The one look of the app: white and grey monospaced text on black, hard 2-px
// outlines with 4-px corners, one accent for what is selected or positive, one red
// for failures, and a tall condensed face for display type.
QtObject {
    id: theme

    readonly property color accent: "#ffc6ff00"
    readonly property color failure: "#ffff3b30"
    readonly property color muted: "#ff8a8a8a"
    readonly property color idleBorder: "#ff5a5a5a"
    readonly property color divider: "#ff3a3a3a"
    readonly property color black: "#ff000000"
    readonly property color white: "#ffffffff"

    // The bundled faces; when one did not load, a monospaced or condensed face of
    // the system stands in so text never disappears.
    readonly property var _families: Qt.fontFamilies()
    function _firstPresent(candidates, last) {
        for (let i = 0; i < candidates.length; ++i) {
            if (_families.indexOf(candidates[i]) >= 0)
                return candidates[i]
        }
        return last
    }
    readonly property string monoFamily: _firstPresent(["IBM Plex Mono", "DejaVu Sans Mono", "Liberation Mono"], "monospace")
    readonly property string displayFamily: _firstPresent(["Bebas Neue", "DejaVu Sans Condensed", "Liberation Sans Narrow"], "sans-serif")
    // Bebas Neue ships several weights; display type is its "Regular".
    readonly property string displayStyle: displayFamily === "Bebas Neue" ? "Regular" : ""

    // Small print: grey unless a caption has to stand out.
    function caption(color) {
        return { family: monoFamily, size: 11, letterSpacing: 0.8, color: color === undefined ? muted : color }
    }
    // Big type for titles, numbers and labels.
    function display(size, color) {
        return { family: displayFamily, styleName: displayStyle, size: size, letterSpacing: 0.02 * size,
                 lineHeight: 0.9 * size, color: color === undefined ? white : color }
    }

    // Transient messages: a black box floating above the bottom edge.
    readonly property var message: ({ background: black, textColor: white, family: monoFamily,
                                      size: 12, letterSpacing: 0.6, borderWidth: 2, borderColor: accent, radius: 4,
                                      durationMs: 1600 })
}
