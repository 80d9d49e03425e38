import QtQuick
import Quib

// What the log tab shows while it has no items: a spinner, or after a failure
// the log's word for the failure ("COULD NOT LOAD") with RETRY.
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
            text: empty.log ? empty.log.error : ""
        }
        BrutalButton {
            objectName: "emptyRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "RETRY"
            height: 52
            fontSize: 24
            action: empty.failed ? function () { empty.log.loadMore() } : null
        }
    }
}
