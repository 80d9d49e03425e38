import QtQuick
import Quib

// The one-line address field of the push tab: outlined, accent when focused, no
// autocorrection, return submits. Built on TextInput alone so that the push tab (made
// at start-up) does not pull in the controls library.
FocusScope {
    id: field
    property alias text: input.text
    property alias readOnly: input.readOnly
    signal accepted()

    implicitWidth: 240
    implicitHeight: input.implicitHeight
    opacity: enabled ? 1 : 0.4
    // The text input itself is the one node a screen reader meets: named, editable
    // and focused by Tab, rather than a named frame around an unnamed input.
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: input.activeFocus ? Theme.accent : Theme.idleBorder
    }

    TextInput {
        id: input
        anchors.fill: parent
        leftPadding: 12
        rightPadding: 12
        topPadding: 14
        bottomPadding: 14
        focus: true
        activeFocusOnTab: true
        clip: true
        Accessible.role: Accessible.EditableText
        Accessible.name: "Image address"
        Accessible.editable: true
        font.family: Theme.monoFamily
        font.pixelSize: 13
        color: Theme.white
        selectionColor: Theme.accent
        selectedTextColor: Theme.black
        selectByMouse: true
        verticalAlignment: TextInput.AlignVCenter
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        EnterKey.type: Qt.EnterKeyGo
        onAccepted: field.accepted()

        Text {
            // A placeholder, not content: the field's name says what goes in.
            Accessible.ignored: true
            anchors.fill: parent
            leftPadding: parent.leftPadding
            rightPadding: parent.rightPadding
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            visible: input.text.length === 0 && !input.preeditText
            text: "https://…/image.gif"
            font: input.font
            color: Theme.muted
        }
    }
}
