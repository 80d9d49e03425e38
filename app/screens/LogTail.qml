import QtQuick
import Quib

// The last cell of the log grid: RETRY after a failed page, a small spinner while
// more pages may come, the end mark once the log is complete.
Item {
    id: tail
    property var log: null

    readonly property string mode: !log ? "" : log.hasError ? "retry" : log.hasMore ? "more" : "end"

    BrutalButton {
        objectName: "tailRetry"
        anchors.centerIn: parent
        visible: tail.mode === "retry"
        label: "RETRY"
        height: 48
        fontSize: 22
        action: visible ? function () { tail.log.loadMore() } : null
    }
    Spinner {
        objectName: "tailSpinner"
        anchors.centerIn: parent
        visible: tail.mode === "more"
        size: 22
        strokeWidth: 2
        color: Theme.idleBorder
    }
    CaptionText {
        objectName: "tailEnd"
        anchors.centerIn: parent
        visible: tail.mode === "end"
        text: "— END —"
    }
}
