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
        id: pressableComponent
        Pressable {
            property int runs: 0
            property int menus: 0
            property int lastOtherKey: 0
            width: 100
            height: 40
            Accessible.name: "P"
            onActivated: runs += 1
            onMenuRequested: menus += 1
            onOtherKey: (event) => lastOtherKey = event.key
        }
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
        const background = findChild(button, "background")
        compare(background.color, data.fill)
        compare(background.border.color, data.border)
        compare(background.border.width, 2)
        compare(background.radius, 4)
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
            const background = findChild(chip, "background")
            compare(background.color, Theme.black)
            compare(background.border.color, Theme.idleBorder)
            compare(background.border.width, 2)
        }
        mouseClick(idle)
        compare(taps, 0)
        mouseClick(live)
        compare(taps, 1)
    }

    // What every button, chip, tab, row, tile and card does with the keys it is given.
    function test_pressableKeys_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, hasMenu: true, runs: 1, menus: 0 },
            { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, hasMenu: true, runs: 1, menus: 0 },
            { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, hasMenu: true, runs: 1, menus: 0 },
            { tag: "Ctrl+Return", key: Qt.Key_Return, modifiers: Qt.ControlModifier, hasMenu: true, runs: 0, menus: 0 },
            { tag: "Menu", key: Qt.Key_Menu, modifiers: Qt.NoModifier, hasMenu: true, runs: 0, menus: 1 },
            { tag: "Shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier, hasMenu: true, runs: 0, menus: 1 },
            { tag: "Menu, no menu", key: Qt.Key_Menu, modifiers: Qt.NoModifier, hasMenu: false, runs: 0, menus: 0 },
        ]
    }
    function test_pressableKeys(data) {
        const control = createTemporaryObject(pressableComponent, testCase, { hasMenu: data.hasMenu })
        control.forceActiveFocus(Qt.TabFocusReason)
        verify(control.activeFocus)
        keyClick(data.key, data.modifiers)
        compare(control.runs, data.runs)
        compare(control.menus, data.menus)
        // Whatever it does not take is left to the control.
        compare(control.lastOtherKey === data.key, data.runs + data.menus === 0)
    }

    // A click runs it without focusing it, so the ring shows for keyboard focus only;
    // a right click asks for the menu only where there is one.
    function test_pressableClicks() {
        const control = createTemporaryObject(pressableComponent, testCase, { hasMenu: false })
        const ring = findChild(control, "focusRing")
        mouseClick(control)
        compare(control.runs, 1)
        verify(!control.activeFocus)
        verify(!ring.visible)
        mouseClick(control, 10, 10, Qt.RightButton)
        compare(control.menus, 0)
        control.hasMenu = true
        mouseClick(control, 10, 10, Qt.RightButton)
        compare(control.menus, 1)
        compare(control.runs, 1)
        control.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Right)
        verify(ring.visible)
        compare(control.Accessible.role, Accessible.Button)
        compare(control.Accessible.description, "")
    }

    // The ring marks focus that came by keyboard. Focus the program gives after a
    // pointer press (a sheet opening on its first row after a right click or a long
    // press, the item screen on its picture after a click) stays unmarked until a
    // key is pressed; a key that moves the focus shows it at once, and the next
    // pointer press hides it again. A modifier alone is no keyboard use.
    function test_focusRingFollowsTheKeyboard_data() {
        return [
            { tag: "left click", button: Qt.LeftButton, touch: false },
            { tag: "right click", button: Qt.RightButton, touch: false },
            { tag: "touch", button: Qt.LeftButton, touch: true },
        ]
    }
    function test_focusRingFollowsTheKeyboard(data) {
        const first = createTemporaryObject(pressableComponent, testCase, { hasMenu: true })
        const second = createTemporaryObject(pressableComponent, testCase, { y: 60, hasMenu: true })
        const firstRing = findChild(first, "focusRing")
        const secondRing = findChild(second, "focusRing")
        // Whatever came before: a key.
        keyClick(Qt.Key_Escape)
        if (data.touch) {
            const touch = touchEvent(first)
            touch.press(0, first, 10, 10).commit()
            touch.release(0, first, 10, 10).commit()
        } else {
            mouseClick(first, 10, 10, data.button)
        }
        // As a sheet or the item screen takes the focus after the press.
        first.forceActiveFocus(Qt.PopupFocusReason)
        verify(first.activeFocus)
        verify(!firstRing.visible)
        keyPress(Qt.Key_Control)
        keyRelease(Qt.Key_Control)
        verify(!firstRing.visible)
        // Tab moves it on, marked.
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(secondRing.visible)
        // A press of the pointer elsewhere: the focus stays, unmarked.
        mouseClick(testCase, 500, 300)
        verify(second.activeFocus)
        verify(!secondRing.visible)
        keyClick(Qt.Key_Right)
        verify(secondRing.visible)
    }

    // Unavailable: skipped by Tab, deaf to clicks, and a screen reader is told so.
    function test_unavailablePressable() {
        const control = createTemporaryObject(pressableComponent, testCase, { available: false })
        verify(!control.activeFocusOnTab)
        compare(control.Accessible.description, "Unavailable")
        mouseClick(control)
        control.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(control.runs, 0)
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
