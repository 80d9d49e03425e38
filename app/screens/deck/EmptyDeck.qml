import QtQuick
import Quib

// The card area while the deck holds no card: a spinner while cards are on their
// way, or the failure that stopped them with a way to try again.
Rectangle {
    id: empty
    property DeckController deck: null

    color: "transparent"
    radius: 4
    border.width: 2
    border.color: Theme.idleBorder
    antialiasing: true

    Spinner {
        objectName: "deckSpinner"
        anchors.centerIn: parent
        visible: !empty.deck || !empty.deck.hasError
        size: 28
        strokeWidth: 2
        color: Theme.accent
    }

    Column {
        objectName: "deckFailure"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 14
        visible: !!empty.deck && empty.deck.hasError

        DisplayText {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 40
            color: Theme.white
            text: "NO CARDS"
        }
        CaptionText {
            objectName: "failureText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.deck ? empty.deck.error : ""
        }
        BrutalButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "RETRY"
            height: 52
            fontSize: 24
            action: function() { if (empty.deck) empty.deck.retry() }
        }
    }
}
