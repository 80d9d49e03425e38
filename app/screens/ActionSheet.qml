pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quib

// The common menu of an item: a modal bottom sheet with the item's number, its
// Markdown and six rows. The last row follows the stash while the sheet is open.
// It opens as soon as it is made. Every row closes the sheet first and then acts; the sheet's actions (and their
// messages) last as long as the sheet, which is destroyed once its closing animation
// is over. A drop is reported to the navigator once the store is written.
// A dialog rather than a bare popup so that its title names it for a screen reader;
// it shows no title bar of its own.
T.Dialog {
    id: sheet
    objectName: "actionSheet"
    title: item ? "Actions for QUIB " + item.idText : "Actions"

    property var item
    property bool restash: true
    // Whether the stash holds the item; re-read whenever the store announces a change.
    property bool held: false

    function _refresh() {
        held = AppScope.stash !== null && item !== undefined && AppScope.stash.containsItem(item)
    }

    ItemActions {
        id: actions
        stash: AppScope.stash
        onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
    }

    readonly property var rows: [
        { label: "COPY MARKDOWN", hint: "", color: Theme.white,
          run: () => actions.copyMarkdown(sheet.item, sheet.restash) },
        { label: "COPY URL", hint: "", color: Theme.white,
          run: () => actions.copyUrl(sheet.item) },
        { label: "COPY IMAGE", hint: "the picture itself", color: Theme.white,
          run: () => actions.copyImage(sheet.item, sheet.restash) },
        { label: "SHARE", hint: "", color: Theme.white,
          run: () => actions.shareItem(sheet.item) },
        { label: "OPEN " + AppScope.serviceUpperHost, hint: "", color: Theme.white,
          run: () => actions.openInBrowser(sheet.item) },
        held ? { label: "STASH DROP", hint: "remove from the stash", color: Theme.failure,
                 run: () => sheet._drop() }
             : { label: "STASH", hint: "keep it for later", color: Theme.accent,
                 run: () => actions.stashItem(sheet.item) }
    ]

    function _drop() {
        // The sheet may be gone by the time the store is written; what the report
        // needs is taken now.
        const navigator = AppScope.navigator
        const dropped = item
        actions.dropItem(dropped).then(done => {
            if (done && navigator)
                navigator.reportDropped(dropped)
        })
    }

    function _choose(index) {
        const row = rows[index]
        close()
        row.run()
    }

    Component.onCompleted: { _refresh(); open() }
    // The first row takes the keyboard focus, so a screen reader reads the sheet's
    // name and where the user is in it.
    onOpened: {
        const first = sheet.contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.PopupFocusReason)
    }
    onClosed: destroy()

    Connections {
        target: AppScope.stash
        function onChanged() { sheet._refresh() }
    }

    // The controls' templates leave a dialog's size to the style: as tall as its rows.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    padding: 0
    modal: true
    focus: true
    // Closed as a press outside starts: the press that opened it (a long press) ends
    // outside it, and must not close it again.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    T.Overlay.modal: Rectangle { color: "#99000000" }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 160; easing.type: Easing.InCubic }
    }

    // Black, a 2-px white border inside the edge, the top corners rounded by 12 and the
    // bottom ones square: a rounded rectangle whose lower corners hang below the clip.
    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: Theme.black
            border.width: 2
            border.color: Theme.white
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: Theme.white
        }
        PopupSurface {}
    }

    contentItem: Column {
        objectName: "sheetContent"
        topPadding: 22
        bottomPadding: 22
        leftPadding: 22
        rightPadding: 22
        spacing: 0

        DisplayText {
            objectName: "sheetTitle"
            // The sheet's name already says the number.
            Accessible.ignored: true
            size: 40
            text: sheet.item ? "#" + sheet.item.idText : ""
        }
        Item { width: 1; height: 6 }
        CaptionText {
            objectName: "sheetMarkdown"
            width: sheet.width - 44
            text: sheet.item ? sheet.item.markdown : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { width: 1; height: 14 }
        Repeater {
            model: sheet.rows
            delegate: SheetRow {
                required property var modelData
                required property int index
                objectName: "sheetRow" + index
                width: sheet.width - 44
                label: modelData.label
                hint: modelData.hint
                labelColor: modelData.color
                onTapped: sheet._choose(index)
            }
        }
    }
}
