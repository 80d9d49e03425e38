import QtQuick
import QtQuick.Controls.Basic
import Quib

// Shows what a paste or a drop would publish — the picture or the address — and
// asks before anything is sent. PUSH IT confirms; CANCEL, Escape or a click outside
// drop the offer. The push tab's state holds the offer, so the dialog only answers.
Dialog {
    id: dialog
    objectName: "confirmPushDialog"
    required property PushState state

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
    focus: true

    property bool _confirmed: false
    property Item _returnTo: null

    function confirm() {
        _confirmed = true
        close()
        if (state)
            state.confirmOffer()
    }
    function cancel() {
        close()
    }

    onAboutToShow: _returnTo = parent ? parent.Window.activeFocusItem : null
    onOpened: pushButton.forceActiveFocus(Qt.PopupFocusReason)
    // However it closes, an offer not confirmed is dropped.
    onClosed: {
        if (!_confirmed && state)
            state.cancelOffer()
        if (_returnTo && _returnTo.visible)
            _returnTo.forceActiveFocus(Qt.PopupFocusReason)
        destroy()
    }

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
            text: "PUSH THIS?"
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        CaptionText {
            width: parent.width
            text: "Anyone can see what you push."
            wrapMode: Text.WordWrap
        }
        Rectangle {
            objectName: "offeredPicture"
            visible: dialog.state.offer === PushState.Picture
            width: parent.width
            height: visible ? 200 : 0
            color: Theme.black
            radius: 4
            border.width: 2
            border.color: Theme.accent
            Image {
                anchors.fill: parent
                anchors.margins: 6
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize.width: 2 * width
                sourceSize.height: 2 * height
                source: dialog.state.offeredPicture
                Accessible.role: Accessible.Graphic
                Accessible.name: "The picture to push"
            }
        }
        Text {
            objectName: "offeredAddress"
            visible: dialog.state.offer === PushState.Address
            width: parent.width
            text: dialog.state.offeredAddress
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 4
            elide: Text.ElideRight
            color: Theme.white
            font.family: Theme.monoFamily
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: "Address to push: " + text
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
                objectName: "cancelPushButton"
                label: "CANCEL"
                color: Theme.white
                onClicked: dialog.cancel()
            }
            DialogTextButton {
                id: pushButton
                objectName: "confirmPushButton"
                label: "PUSH IT"
                color: Theme.accent
                onClicked: dialog.confirm()
            }
        }
    }
}
