import QtQuick
import Quib

// What the log tab shows while it has no items: a spinner, or after a failure
// "COULD NOT LOAD" with RETRY. The failure's own text is never shown.
Item {
    id: empty
    property var log: null
    readonly property bool failed: log !== null && log.hasError

    Spinner {
        objectName: "emptySpinner"
        anchors.centerIn: parent
        visible: !empty.failed
        size: 28
        strokeWidth: 2
        color: Theme.accent
    }
    Column {
        anchors.centerIn: parent
        visible: empty.failed
        spacing: 16
        DisplayText {
            objectName: "emptyFailure"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 32
            color: Theme.idleBorder
            text: "COULD NOT LOAD"
        }
        BrutalButton {
            objectName: "emptyRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "RETRY"
            height: 52
            fontSize: 24
            action: empty.failed ? function () { empty.log.loadMoreLater() } : null
        }
    }
}
