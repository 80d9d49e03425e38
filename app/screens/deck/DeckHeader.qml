import QtQuick
import Quib

// The deck's header: the name on the left; on the right where the user is and the
// order, a block that switches the order when tapped.
Item {
    id: header
    property DeckController deck: null

    readonly property string positionText: {
        if (!deck || !deck.hasCurrent)
            return "—"
        const id = deck.current.idText
        return deck.hasTotal ? id + " / " + deck.total : "#" + id
    }
    readonly property string orderWord: deck && deck.mode === DeckController.Newest ? "NEWEST" : "RANDOM"

    function switchOrder() {
        if (deck)
            deck.setMode(deck.mode === DeckController.Newest ? DeckController.Random : DeckController.Newest)
    }

    implicitHeight: Math.max(title.height, block.height)

    DisplayText {
        id: title
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        size: 64
        color: Theme.accent
        text: "QUIB"
        Accessible.role: Accessible.Heading
    }

    Column {
        id: block
        objectName: "orderBlock"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 2

        Accessible.role: Accessible.Button
        Accessible.name: "Order: " + header.orderWord + ". Tap to switch."
        Accessible.onPressAction: header.switchOrder()
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (Keyboard.activates(event)) {
                event.accepted = true
                header.switchOrder()
            }
        }
        HoverHandler { id: blockHover; cursorShape: Qt.PointingHandCursor }
        FocusRing { inset: -4 }
        Tip {
            anchors.right: parent.right
            text: "Switch between random and newest first"
            shown: blockHover.hovered
        }

        CaptionText {
            objectName: "positionLine"
            anchors.right: parent.right
            color: Theme.white
            text: header.positionText
        }
        CaptionText {
            objectName: "orderLine"
            anchors.right: parent.right
            text: header.orderWord + " ▾"
            color: blockHover.hovered ? Theme.white : Theme.muted
        }
        TapHandler { onTapped: header.switchOrder() }
    }
}
