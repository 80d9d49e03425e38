import QtQuick
import QtTest
import Quib

TestCase {
    name: "Theme"

    function test_display_data() {
        return [
            { tag: "40", size: 40, spacing: 0.8, lineHeight: 36 },
            { tag: "64", size: 64, spacing: 1.28, lineHeight: 57.6 },
            { tag: "24", size: 24, spacing: 0.48, lineHeight: 21.6 },
        ]
    }
    function test_display(data) {
        const style = Theme.display(data.size)
        fuzzyCompare(style.letterSpacing, data.spacing, 1e-9)
        fuzzyCompare(style.lineHeight, data.lineHeight, 1e-9)
        compare(style.size, data.size)
        compare(style.color, Theme.white)
        compare(Theme.display(data.size, Theme.accent).color, Theme.accent)
    }

    function test_caption() {
        const plain = Theme.caption()
        const white = Theme.caption(Theme.white)
        compare(plain.color, Theme.muted)
        compare(white.color, Theme.white)
        compare(white.size, plain.size)
        compare(white.letterSpacing, plain.letterSpacing)
        compare(plain.size, 11)
        compare(plain.letterSpacing, 0.8)
    }

    // The bundled faces are loaded from resources at start-up.
    function test_families() {
        compare(Theme.monoFamily, "IBM Plex Mono")
        compare(Theme.displayFamily, "Bebas Neue")
        verify(Array.from(Qt.fontFamilies()).includes("IBM Plex Mono"))
    }

    Component {
        id: displayText
        DisplayText { size: 40; text: "QUIB" }
    }
    Component {
        id: captionText
        CaptionText { text: "NEWEST FIRST" }
    }

    function test_captionTextFollowsTheStyle() {
        const text = createTemporaryObject(captionText, this)
        compare(text.font.pixelSize, 11)
        fuzzyCompare(text.font.letterSpacing, 0.8, 1 / 64)
        compare(text.font.family, "IBM Plex Mono")
        compare(text.color, Theme.muted)
    }

    function test_displayTextFollowsTheStyle() {
        const text = createTemporaryObject(displayText, this)
        // Font spacing is kept in 1/64 px steps.
        fuzzyCompare(text.font.letterSpacing, 0.8, 1 / 64)
        fuzzyCompare(text.implicitHeight, 36, 0.5)
        compare(text.font.family, "Bebas Neue")
    }
}
