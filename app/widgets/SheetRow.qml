import QtQuick
import Quib

// One row of the action sheet: 52 high, the label on the left, an optional hint at the
// right end and a 1-px rule under it; the whole row is the tap target.
Item {
    id: row
    property string label
    property string hint
    property color labelColor: Theme.white
    signal tapped()

    implicitHeight: 52

    Accessible.role: Accessible.Button
    // The hint is part of what the row says; its words are not read again on their own.
    Accessible.name: hint ? label + ", " + hint : label
    Accessible.onPressAction: row.tapped()

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (Keyboard.activates(event)) {
            event.accepted = true
            row.tapped()
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    FocusRing { inset: -2 }

    DisplayText {
        objectName: "rowLabel"
        Accessible.ignored: true
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        color: row.labelColor
        text: row.label
    }
    CaptionText {
        objectName: "rowHint"
        Accessible.ignored: true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: row.hint
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: hover.hovered ? Theme.white : Theme.divider
    }
    // The press is the row's alone (an exclusive grab): a tap handler that only
    // watches lets the press on to the handlers of the screen beneath the sheet, so
    // the tile or the picture there would act on the same click.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: row.tapped()
    }
}
