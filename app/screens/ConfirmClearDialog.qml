import QtQuick
import QtQuick.Controls.Basic
import Quib

// Asks before the stash is emptied; it opens as soon as it is made. Only CLEAR
// empties `stash`; KEEP, a click outside and Escape leave it as it is.
Dialog {
    id: dialog
    objectName: "confirmClearDialog"
    property StashStore stash: null

    modal: true
    dim: true
    // Closed when a press outside ends, not as it starts: the dim holds the press
    // to its end, so that nothing beneath picks up what follows of it.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 360)
    padding: 24
    topPadding: 24
    bottomPadding: 12

    property Item _returnTo: null
    onAboutToShow: _returnTo = parent ? parent.Window.activeFocusItem : null
    onOpened: keepButton.forceActiveFocus(Qt.PopupFocusReason)

    function answer(clear) {
        if (clear && dialog.stash)
            dialog.stash.clear()
        dialog.close()
    }

    Component.onCompleted: open()


    background: Rectangle {
        color: Theme.black
        radius: 4
        border.width: 2
        border.color: Theme.white
        PopupSurface {}
    }

    header: null
    contentItem: Column {
        spacing: 12
        DisplayText {
            width: parent.width
            size: 32
            text: "CLEAR STASH?"
            wrapMode: Text.WordWrap
        }
        CaptionText {
            width: parent.width
            text: "Removes the copy history on this device only."
            wrapMode: Text.WordWrap
        }
    }

    footer: Item {
        implicitHeight: 48
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            DialogTextButton {
                id: keepButton
                objectName: "keepButton"
                label: "KEEP"
                color: Theme.white
                onClicked: dialog.answer(false)
            }
            DialogTextButton {
                objectName: "clearButton"
                label: "CLEAR"
                color: Theme.failure
                onClicked: dialog.answer(true)
            }
        }
    }

    onClosed: {
        if (_returnTo && _returnTo.visible)
            _returnTo.forceActiveFocus(Qt.PopupFocusReason)
        destroy()
    }
}
