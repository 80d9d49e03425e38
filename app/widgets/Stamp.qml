import QtQuick
import Quib

// The tilted badge over a card's picture: square corners, black at 55%, a 2-px
// border and display type in the stamp's colour. As large as its text.
Rectangle {
    property alias text: label.text
    property color stampColor: Theme.accent
    property real size: 22
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 10
    color: Qt.rgba(0, 0, 0, 0.55)
    border.width: 2
    border.color: stampColor
    // Drawn for the eye; the card itself says what the keys and swipes do.
    DisplayText { id: label; Accessible.ignored: true; x: 8; y: 6; size: parent.size; color: parent.stampColor }
}
