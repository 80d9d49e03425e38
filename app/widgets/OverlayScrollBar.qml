import QtQuick
import Quib

// A thin scroll bar laid over the right edge of `target`: shown while the view
// moves or the pointer is near, hidden otherwise, only when there is more to see
// than fits. Dragging the thumb scrolls. Drawn by hand: the controls library
// stays out of start-up.
Item {
    id: bar
    required property Flickable target
    anchors.top: target.top
    anchors.bottom: target.bottom
    anchors.right: target.right
    width: 12
    visible: target.visible && target.contentHeight > target.height + 1

    readonly property real _ratio: target.height > 0 && target.contentHeight > 0
                                   ? Math.min(1, target.height / target.contentHeight) : 1
    readonly property real _thumbHeight: Math.max(32, height * _ratio)
    readonly property real _travel: Math.max(0, height - _thumbHeight)
    readonly property real _largest: Math.max(0, target.contentHeight - target.height)
    readonly property bool _awake: target.moving || hover.hovered || drag.active

    // A screen reader scrolls the view itself; the bar is a pointer aid only.
    Accessible.ignored: true

    HoverHandler { id: hover }

    Rectangle {
        id: thumb
        objectName: "scrollThumb"
        anchors.right: parent.right
        anchors.rightMargin: 2
        width: hover.hovered || drag.active ? 6 : 3
        radius: width / 2
        height: bar._thumbHeight
        y: bar._largest > 0 ? bar._travel * Math.max(0, Math.min(1, bar.target.contentY / bar._largest)) : 0
        color: hover.hovered || drag.active ? Theme.white : Theme.muted
        opacity: bar._awake ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: bar._awake ? 80 : 600 } }

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            property real _startY: 0
            onActiveChanged: if (active) _startY = bar.target.contentY
            onTranslationChanged: {
                if (bar._travel <= 0)
                    return
                const y = _startY + translation.y * bar._largest / bar._travel
                bar.target.contentY = Math.max(0, Math.min(bar._largest, y))
            }
        }
    }
}
