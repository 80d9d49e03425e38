import QtQuick
import Quib

// An item's picture in a black card with a 2-px border, above a one-line caption
// bar naming the item. Full layout fills the height it is given; compact follows
// the picture's height (square until the picture is known).
// fit: ItemImage.Contain or ItemImage.Cover; footer and stamp are Components (optional).
Rectangle {
    id: frame
    property var item
    property color borderColor: Theme.white
    property Component footer: null
    property int fit: ItemImage.Contain
    property Component stamp: null
    property bool compact: false
    readonly property alias image: picture
    readonly property int imageStatus: picture.status

    readonly property real _border: 2
    implicitWidth: 240
    implicitHeight: compact ? _border + pictureArea.height + captionBar.height + _border : 300
    color: Theme.black
    radius: 4

    Item {
        id: pictureArea
        objectName: "pictureArea"
        x: frame._border
        y: frame._border
        width: frame.width - 2 * frame._border
        height: frame.compact ? picture.implicitHeight
                              : Math.max(0, frame.height - 2 * frame._border - captionBar.height)
        // The stamp is cut off where it reaches past the picture.
        clip: true

        ItemImage {
            id: picture
            objectName: "picture"
            width: parent.width
            height: frame.compact ? implicitHeight : parent.height
            item: frame.item
            fit: frame.fit
            compact: frame.compact
        }
        // Made only while they show: a grid makes a frame for every tile that scrolls
        // in, and most pictures come from the cache before a spinner could turn.
        Loader {
            objectName: "pending"
            anchors.fill: parent
            active: picture.status === ItemImage.Loading
            visible: active
            asynchronous: true
            sourceComponent: ImagePending {}
        }
        Loader {
            objectName: "failed"
            anchors.fill: parent
            active: picture.status === ItemImage.Failed
            visible: active
            sourceComponent: ImageFailed {}
        }
        ComponentSlot {
            objectName: "stamp"
            x: 12
            y: 12
            width: implicitWidth
            height: implicitHeight
            active: !frame.compact && frame.stamp !== null
            sourceComponent: frame.stamp
            rotation: -0.21 * 180 / Math.PI
        }
    }

    Item {
        id: captionBar
        objectName: "captionBar"
        x: frame._border
        y: pictureArea.y + pictureArea.height
        width: frame.width - 2 * frame._border
        // Nothing inside reaches past the frame, not even a host name wider than a tile.
        clip: true
        height: 2 + 8 + (footerSlot.item ? footerSlot.height : captionRow.height) + 8

        Rectangle { width: parent.width; height: 2; color: frame.borderColor }

        ComponentSlot {
            id: footerSlot
            objectName: "footer"
            x: 12
            y: 2 + 8
            width: parent.width - 24
            height: implicitHeight
            fillWidth: true
            active: frame.footer !== null
            sourceComponent: frame.footer
        }

        // The frame's own caption, made only where no footer takes its place.
        Loader {
            id: captionRow
            x: 12
            y: 2 + 8
            width: parent.width - 24
            height: 1.4 * 12
            active: frame.footer === null
            visible: active
            sourceComponent: ItemCaption {}
            Binding {
                target: captionRow.item
                property: "item"
                value: frame.item
                when: captionRow.item !== null
            }
        }
    }

    // The outline is drawn over the picture, so the picture's corners never show
    // outside the rounded edge.
    Rectangle {
        anchors.fill: parent
        radius: frame.radius
        color: "transparent"
        border.width: frame._border
        border.color: frame.borderColor
        antialiasing: true
    }
}
