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

    // The block is a plain item holding its two lines: the focus ring and the tip
    // sit over it, outside the lines' column, so showing either moves nothing.
    Pressable {
        id: block
        objectName: "orderBlock"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        implicitWidth: lines.implicitWidth
        implicitHeight: lines.implicitHeight
        width: implicitWidth
        height: implicitHeight
        focusInset: -4
        Accessible.name: "Order: " + header.orderWord + ". Tap to switch."
        onActivated: header.switchOrder()

        Tip {
            anchors.right: parent.right
            text: "Switch between random and newest first"
            shown: block.hovered
        }

        Column {
            id: lines
            anchors.right: parent.right
            spacing: 2
            CaptionText {
                objectName: "positionLine"
                Accessible.ignored: true
                anchors.right: parent.right
                color: Theme.white
                text: header.positionText
            }
            Row {
                anchors.right: parent.right
                spacing: 5
                CaptionText {
                    id: orderLine
                    objectName: "orderLine"
                    Accessible.ignored: true
                    text: header.orderWord
                    color: block.hovered ? Theme.white : Theme.muted
                }
                // The drop mark is drawn: the body face has no such glyph, and the
                // one character would load a fallback face for the whole session.
                Item {
                    objectName: "orderMark"
                    anchors.verticalCenter: orderLine.verticalCenter
                    width: 7
                    height: 4
                    clip: true
                    Rectangle {
                        x: 1
                        y: -2.5
                        width: 5
                        height: 5
                        rotation: 45
                        antialiasing: true
                        color: orderLine.color
                    }
                }
            }
        }
    }
}
