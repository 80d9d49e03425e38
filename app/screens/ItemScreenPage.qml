pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quib

// One page of the item screen: back button, number, position and details on top, the
// whole picture below (a tap opens the item's sheet), and the hint at the bottom.
Item {
    id: page
    property var item
    property string counter
    property bool restash: true
    // Only the page on show takes part in the Tab chain and input; its neighbours
    // the pager keeps ready are out of sight.
    property bool current: true
    enabled: current
    signal back()
    signal openActions()

    // Gives the keyboard focus to the picture, which a screen reader reads as the
    // item and its actions.
    function focusPicture() {
        picture.forceActiveFocus(Qt.OtherFocusReason)
    }

    Item {
        id: column
        width: Math.min(parent.width, 520)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        Item {
            id: topRow
            objectName: "topRow"
            x: 12
            width: parent.width - 32
            height: 56

            Pressable {
                id: backButton
                objectName: "backButton"
                width: 48
                height: 56
                focusInset: 2
                Accessible.name: "Back"
                onActivated: page.back()
                Tip { text: "Back (Esc)"; shown: backButton.hovered }
                Shape {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    ShapePath {
                        strokeColor: backButton.hovered ? Theme.accent : Theme.white
                        strokeWidth: 2.5
                        fillColor: "transparent"
                        capStyle: ShapePath.SquareCap
                        joinStyle: ShapePath.MiterJoin
                        startX: 19; startY: 10
                        PathLine { x: 2; y: 10 }
                        PathMove { x: 10; y: 2 }
                        PathLine { x: 2; y: 10 }
                        PathLine { x: 10; y: 18 }
                    }
                }
            }
            DisplayText {
                objectName: "pageTitle"
                anchors.left: backButton.right
                // Up to the position and details, however long the id: a long one
                // is set smaller rather than drawn over them.
                anchors.right: details.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                size: 48
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 20
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                text: page.item && page.item.valid ? "#" + page.item.idText : ""
            }
            Column {
                id: details
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                CaptionText {
                    objectName: "counter"
                    anchors.right: parent.right
                    color: Theme.white
                    text: page.counter
                }
                CaptionText {
                    objectName: "meta"
                    anchors.right: parent.right
                    text: page.item && page.item.valid ? ItemText.meta(page.item) : ""
                }
            }
        }

        // The picture: a tap, a key or a right click opens the item's sheet.
        Pressable {
            id: picture
            objectName: "pagePicture"
            x: 20
            width: parent.width - 40
            anchors.top: topRow.bottom
            anchors.topMargin: 8
            anchors.bottom: hint.top
            anchors.bottomMargin: 16
            hasMenu: true
            // The pager reads the same press for its swipe, a drag-out for its drag.
            tapPolicy: TapHandler.DragThreshold
            focusInset: -4
            // Read from the item's own properties: a page whose row has just gone may
            // still be asked for its name, and must not hand its item to C++.
            Accessible.name: page.item && page.item.valid
                             ? "QUIB " + page.item.idText
                               + (page.item.formatLabel ? ", " + page.item.formatLabel : "")
                               + ", " + page.counter + ". Actions" : ""
            onActivated: page.openActions()
            onMenuRequested: page.openActions()

            ItemFrame {
                id: frame
                objectName: "pageFrame"
                anchors.fill: parent
                item: page.item
                borderColor: Theme.white
                fit: ItemImage.Contain
                footer: Component {
                    Text {
                        objectName: "pageMarkdown"
                        Accessible.ignored: true
                        color: Theme.muted
                        font.family: Theme.monoFamily
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: page.item && page.item.valid ? page.item.markdown : ""
                    }
                }
            }
            DragOut {
                item: page.item
                pictureShown: frame.imageStatus === ItemImage.Ready
                restash: page.restash
            }
        }

        CaptionText {
            id: hint
            objectName: "hint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            text: "SWIPE UP FOR THE NEXT · TAP THE IMAGE FOR ACTIONS"
        }
    }
}
