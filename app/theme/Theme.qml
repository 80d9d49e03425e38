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
    readonly property color darkBackground: "#ff121212"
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

    readonly property var bodyMedium: ({ family: monoFamily, size: 13, color: white, lineHeight: 1.4 * 13 })
    readonly property var bodySmall: ({ family: monoFamily, size: 11, color: muted, letterSpacing: 0.6, lineHeight: 1.4 * 11 })
    readonly property var labelLarge: ({ family: monoFamily, size: 13, color: white, weight: Font.Medium })

    // Transient messages: a black box floating above the bottom edge.
    readonly property var message: ({ background: black, textColor: white, errorColor: failure, family: monoFamily,
                                      size: 12, letterSpacing: 0.6, borderWidth: 2, borderColor: accent, radius: 4,
                                      durationMs: 1600 })
    // Text fields: outlined, never filled.
    readonly property var textField: ({ hintColor: muted, hintSize: 13, paddingH: 12, paddingV: 14, borderWidth: 2,
                                        idleBorderColor: idleBorder, focusedBorderColor: accent, radius: 4, labelGap: 4 })
    // Bottom sheets: black, white 2-px outline, only the top corners rounded.
    readonly property var sheet: ({ background: black, borderWidth: 2, borderColor: white, topRadius: 12 })
}
