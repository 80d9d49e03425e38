import QtQuick
import QtTest
import Quib

TestCase {
    id: testCase
    name: "Widgets"
    width: 600
    height: 400
    visible: true
    when: windowShown

    property int taps: 0
    function tap() { taps += 1 }

    Component {
        id: buttonComponent
        BrutalButton { label: "QUIB"; height: 72; fontSize: 30 }
    }
    Component {
        id: chipComponent
        MonoChip { label: "CLEAR" }
    }
    Component {
        id: hostComponent
        MessageHost { width: 420; height: 700; bottomMargin: 70 }
    }

    function init() { taps = 0 }

    function test_disabledButton() {
        const button = createTemporaryObject(buttonComponent, testCase, { action: null })
        compare(button.opacity, 0.4)
        mouseClick(button)
        compare(taps, 0)
    }

    function test_enabledButtonRunsOncePerTap() {
        const button = createTemporaryObject(buttonComponent, testCase, { action: testCase.tap })
        compare(button.opacity, 1)
        mouseClick(button)
        compare(taps, 1)
        mouseClick(button, 3, 3)
        compare(taps, 2)
    }

    function test_looks_data() {
        return [
            { tag: "primary", primary: true, fill: Theme.accent, border: Theme.accent, ink: Theme.black },
            { tag: "plain", primary: false, fill: Theme.black, border: Theme.white, ink: Theme.white },
        ]
    }
    function test_looks(data) {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { primary: data.primary, icon: "check", action: testCase.tap })
        compare(button.color, data.fill)
        compare(button.border.color, data.border)
        compare(button.border.width, 2)
        compare(button.radius, 4)
        compare(findChild(button, "label").color, data.ink)
        compare(findChild(button, "leadingIcon").color, data.ink)
    }

    function test_iconOrder_data() {
        return [
            { tag: "leading", icon: "cross", trailing: false },
            { tag: "trailing", icon: "check", trailing: true },
            { tag: "none", icon: "", trailing: false },
            { tag: "none, trailing set", icon: "", trailing: true },
        ]
    }
    function test_iconOrder(data) {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { icon: data.icon, iconTrailing: data.trailing, fontSize: 24 })
        const content = findChild(button, "content")
        const label = findChild(button, "label")
        const leading = findChild(button, "leadingIcon")
        const trailing = findChild(button, "trailingIcon")
        compare(button.height, 72)
        if (data.icon === "") {
            verify(!leading.visible && !trailing.visible)
            compare(content.implicitWidth, label.implicitWidth)
        } else if (data.trailing) {
            verify(!leading.visible && trailing.visible)
            compare(trailing.x, label.x + label.width + 10)
            fuzzyCompare(trailing.width, 19.2, 1e-6)
        } else {
            verify(leading.visible && !trailing.visible)
            compare(label.x, leading.x + leading.width + 10)
            fuzzyCompare(leading.width, 19.2, 1e-6)
        }
        compare(button.implicitWidth, content.implicitWidth + 32)
    }

    function test_chipLooksTheSameWithoutAnAction() {
        const idle = createTemporaryObject(chipComponent, testCase, { action: null })
        const live = createTemporaryObject(chipComponent, testCase, { action: testCase.tap, y: 50 })
        for (const chip of [idle, live]) {
            compare(chip.opacity, 1)
            compare(chip.height, 36)
            compare(chip.color, Theme.black)
            compare(chip.border.color, Theme.idleBorder)
            compare(chip.border.width, 2)
        }
        mouseClick(idle)
        compare(taps, 0)
        mouseClick(live)
        compare(taps, 1)
    }

    function test_messages() {
        const host = createTemporaryObject(hostComponent, testCase)
        const box = findChild(host, "message")
        const text = findChild(host, "messageText")
        verify(!box.visible)

        host.show("COPIED  #42", false)
        verify(box.visible)
        compare(text.text, "COPIED  #42")
        compare(text.color, Theme.white)
        compare(box.border.color, Theme.accent)
        compare(box.border.width, 2)
        compare(box.radius, 4)
        compare(box.color, Theme.black)
        compare(text.font.pixelSize, 12)
        // Floats above the bottom margin (the tab bar), not on the edge.
        verify(box.y + box.height <= host.height - 70)

        // A newer message replaces it at once.
        host.show("NO SUCH IMAGE  #7", true)
        compare(text.text, "NO SUCH IMAGE  #7")
        compare(text.color, Theme.failure)
        compare(box.border.color, Theme.failure)

        tryVerify(() => !box.visible, 3000)
    }
}
