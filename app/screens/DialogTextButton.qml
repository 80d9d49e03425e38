import QtQuick
import Quib

// A flat text button of a dialog: a caption-style label and a generous tap target,
// with no pressed look.
Item {
    id: button
    property string label
    property color color: Theme.white
    signal clicked()

    implicitWidth: text.implicitWidth + 24
    implicitHeight: 40

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (Keyboard.activates(event)) {
            event.accepted = true
            button.clicked()
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    FocusRing { inset: 2 }

    CaptionText {
        id: text
        Accessible.ignored: true
        anchors.centerIn: parent
        text: button.label
        color: button.color
        font.underline: hover.hovered
    }
    // The press is the button's alone (an exclusive grab): a tap handler that only
    // watches lets the press on to the handlers of the screen beneath the dialog.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.clicked()
    }
}
