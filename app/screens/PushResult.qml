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
    // The pushed picture: a tap, a key or a right click opens the item's sheet.
    Pressable {
        objectName: "pushedPicture"
        width: parent.width
        height: 320
        hasMenu: true
        // The list reads the same press for its scroll, a drag-out for its drag.
        tapPolicy: TapHandler.DragThreshold
        focusInset: -4
        Accessible.name: "Actions for QUIB " + result.item.idText
        onActivated: AppScope.navigator.showActions(result.item)
        onMenuRequested: AppScope.navigator.showActions(result.item)

        ItemFrame {
            id: frame
            objectName: "pushedFrame"
            anchors.fill: parent
            item: result.item
            borderColor: Theme.accent
            fit: ItemImage.Contain
            compact: false
        }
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
