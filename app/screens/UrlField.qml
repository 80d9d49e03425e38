import QtQuick
import QtQuick.Controls.Basic
import Quib

// The one-line address field of the push tab: outlined, accent when focused, no
// autocorrection, return submits.
TextField {
    id: field
    font.family: Theme.monoFamily
    font.pixelSize: 13
    color: Theme.white
    selectionColor: Theme.accent
    selectedTextColor: Theme.black
    placeholderText: "https://…/image.gif"
    placeholderTextColor: Theme.muted
    leftPadding: 12
    rightPadding: 12
    topPadding: 14
    bottomPadding: 14
    selectByMouse: true
    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    EnterKey.type: Qt.EnterKeyGo

    background: Rectangle {
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: field.activeFocus ? Theme.accent : Theme.idleBorder
    }
}
