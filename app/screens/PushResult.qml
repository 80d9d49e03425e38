import QtQuick
import Quib

// What the last push returned: the item, framed in the accent, and a button to
// copy its Markdown.
Column {
    id: result
    required property var item
    // The push screen's actions; their messages outlive this result.
    required property ItemActions actions

    Item { width: 1; height: 28 }
    CaptionText { text: "PUSHED"; color: Theme.accent }
    Item { width: 1; height: 8 }
    ItemFrame {
        id: frame
        objectName: "pushedFrame"
        width: parent.width
        height: 320
        item: result.item
        borderColor: Theme.accent
        fit: "contain"
        compact: false

        Accessible.role: Accessible.Button
        Accessible.name: "Actions for QUIB " + result.item.idText
        Accessible.onPressAction: AppScope.navigator.showActions(result.item)
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (Keyboard.activates(event) || Keyboard.opensMenu(event)) {
                event.accepted = true
                AppScope.navigator.showActions(result.item)
            }
        }

        TapHandler { onTapped: AppScope.navigator.showActions(result.item) }
        TapHandler { acceptedButtons: Qt.RightButton; onTapped: AppScope.navigator.showActions(result.item) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        FocusRing { inset: -4 }
        DragOut {
            item: result.item
            pictureShown: frame.imageStatus === ItemImage.Ready
        }
    }
    Item { width: 1; height: 12 }
    BrutalButton {
        objectName: "copyMarkdownButton"
        width: parent.width
        height: 56
        fontSize: 26
        primary: true
        icon: "check"
        label: "COPY MARKDOWN"
        action: function() { result.actions.copyMarkdown(result.item, true) }
    }
}
