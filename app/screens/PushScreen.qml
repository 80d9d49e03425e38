pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The push tab: upload an image file or give the address of one. Its state lives in
// PushState so that typed text, a running push and the last result survive tab
// switches; the screen only draws it and hands user input over.
Item {
    id: screen
    objectName: "pushScreen"

    readonly property alias controller: pushState

    PushState {
        id: pushState
        api: AppScope.api
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
        onFocusReleased: urlField.focus = false
    }
    ItemActions {
        id: itemActions
        stash: AppScope.stash
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
    }

    // A paste or a drop only offers what it carries; this asks before it is sent.
    property Component _confirmComponent: null
    property var _confirmDialog: null
    Connections {
        target: pushState
        function onOfferChanged() {
            if (pushState.offer === PushState.None || screen._confirmDialog)
                return
            if (!screen._confirmComponent)
                screen._confirmComponent = Qt.createComponent(Qt.resolvedUrl("ConfirmPushDialog.qml"))
            const host = screen.Window.contentItem || screen
            screen._confirmDialog = screen._confirmComponent.createObject(host, { state: pushState })
            if (!screen._confirmDialog) {
                pushState.cancelOffer()
                return
            }
            screen._confirmDialog.closed.connect(screen, () => { if (screen) screen._confirmDialog = null })
            screen._confirmDialog.open()
        }
    }

    // The dialog lives on the window; it must not outlast the offer it shows.
    Component.onDestruction: if (_confirmDialog) _confirmDialog.destroy()

    // Pasting an image, an image file or an image address anywhere on the tab.
    // While the field has the focus it takes Ctrl+V itself, as a text field should.
    Shortcut {
        sequences: pushState.pasteKeys
        enabled: screen.visible && screen.enabled && !pushState.busy && !screen._confirmDialog
        onActivated: pushState.pasteClipboard()
    }

    // A file or an address dropped on the tab is offered like a pasted one: the
    // user says yes before anything is sent.
    DropArea {
        id: drop
        anchors.fill: parent
        onEntered: (drag) => { drag.accepted = drag.hasUrls && !pushState.busy }
        onDropped: (drag) => {
            if (!drag.hasUrls || pushState.busy)
                return
            drag.acceptProposedAction()
            pushState.dropUrl(drag.urls[0])
        }
    }

    function _revealResult() {
        if (!result.item)
            return
        // Room below it for the message that announces the push, so the message
        // does not sit over COPY MARKDOWN.
        const bottom = column.y + result.y + result.height + screen._messageClearance
        list.contentY = Math.max(0, Math.min(bottom - list.height, list.contentHeight - list.height))
    }
    // A new result is brought into view with its COPY MARKDOWN, and kept there while
    // the page settles: the column places the result only when it lays itself out
    // (later than the result appears, and not at all while the tab is hidden), and the
    // spinner above it goes. Until the user scrolls or the next push starts.
    property bool _revealing: false
    // A message's box and its margin above the tab bar.
    readonly property int _messageClearance: 72
    Connections {
        target: list
        enabled: screen._revealing
        function onContentHeightChanged() { screen._revealResult() }
        function onHeightChanged() { screen._revealResult() }
        function onVisibleChanged() { screen._revealResult() }
        function onMovementStarted() { screen._revealing = false }
    }
    Connections {
        target: result
        enabled: screen._revealing
        function onYChanged() { screen._revealResult() }
        function onHeightChanged() { screen._revealResult() }
    }

    Flickable {
        id: list
        objectName: "pushList"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height + 20 + (result.active ? screen._messageClearance : 20)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds

        // Clicking beside the field takes the focus away from it.
        TapHandler { onTapped: urlField.focus = false }

        Column {
            id: column
            x: 20
            y: 20
            width: list.width - 40

            DisplayText { size: 64; text: "PUSH"; Accessible.role: Accessible.Heading }
            Item { width: 1; height: 6 }
            CaptionText { width: parent.width; wrapMode: Text.WordWrap; text: "ANYONE CAN POST. BE KIND, BE FUNNY." }
            Item { width: 1; height: 22 }
            CaptionText { text: "FROM PHOTOS"; color: Theme.white }
            Item { width: 1; height: 8 }
            BrutalButton {
                id: pickButton
                objectName: "pickButton"
                width: parent.width
                height: 72
                fontSize: 30
                primary: true
                icon: "addPhoto"
                label: pushState.busy ? "PUSHING…" : "PICK AN IMAGE"
                action: pushState.busy ? null : function() { pushState.pickAndUpload() }
            }
            Item { width: 1; height: 6 }
            CaptionText { width: parent.width; wrapMode: Text.WordWrap; text: "GIF · PNG · JPEG · WEBP, UP TO 10 MB" }
            Item { width: 1; height: 26 }
            CaptionText { text: "FROM A URL"; color: Theme.white }
            Item { width: 1; height: 8 }
            UrlField {
                id: urlField
                objectName: "urlField"
                width: parent.width
                text: pushState.url
                // Disabled while a push runs: dimmed, skipped by Tab, read as disabled.
                enabled: !pushState.busy
                onTextChanged: pushState.url = text
                onAccepted: pushState.submitUrl()
            }
            Item { width: 1; height: 10 }
            BrutalButton {
                id: submitButton
                objectName: "submitButton"
                width: parent.width
                height: 52
                fontSize: 24
                label: "SUBMIT URL"
                action: pushState.busy ? null : function() { pushState.submitUrl() }
            }

            Column {
                width: parent.width
                visible: pushState.busy
                Item { width: 1; height: 28 }
                Spinner {
                    objectName: "pushSpinner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 24
                    strokeWidth: 2
                    color: Theme.accent
                }
            }

            ComponentSlot {
                id: result
                objectName: "pushResult"
                width: parent.width
                height: implicitHeight
                fillWidth: true
                active: pushState.hasPushed
                visible: active
                sourceComponent: PushResult {
                    actions: itemActions
                    item: pushState.pushed
                }
                // A new result lies below the fold: bring it into view.
                onLoaded: {
                    screen._revealing = true
                    // Qt.callLater through a local: the linter takes it for a plain property.
                    const later = Qt.callLater
                    later(screen._revealResult)
                }
                onActiveChanged: if (!active) screen._revealing = false
            }
        }
    }
    OverlayScrollBar { objectName: "pushScrollBar"; target: list }
}
