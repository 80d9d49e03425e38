import QtQuick
import Quib

// The pull-to-refresh mark: an accent ring on a black disc that grows with the pull.
Rectangle {
    id: ring
    property real progress: 0
    width: 36
    height: 36
    radius: 18
    color: Theme.black
    opacity: progress
    Spinner {
        anchors.centerIn: parent
        size: 22
        strokeWidth: 2.5
        color: Theme.accent
        rotation: ring.progress * 270
    }
}
