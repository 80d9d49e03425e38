pragma Singleton
import QtQuick

// Keys shared by every pressable thing.
QtObject {
    // Return, the keypad's Enter and Space run a focused button, chip, tile or row.
    function activates(event) {
        return event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
            ? event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
            : false
    }
    // The context-menu key (or Shift+F10) opens a focused thing's action sheet.
    function opensMenu(event) {
        return event.key === Qt.Key_Menu
            || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)
    }
}
