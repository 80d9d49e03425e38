pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The shared look on one sheet: buttons and the chip, full and compact frames
// (loaded, failed, with a stamp and with a footer) and both message looks.
Item {
    id: scene
    property var root
    property var app
    property string service: "normal"
    property bool ready: false
    property int windowWidth: 520
    property int windowHeight: 960

    property var items: []
    // An item whose picture the service does not have; set by the runner.
    property var missing

    function start() { poll.start() }

    Timer {
        id: poll
        interval: 100
        repeat: true
        onTriggered: {
            if (AppScope.log.count < 3) {
                AppScope.log.loadMore()
                return
            }
            stop()
            scene.items = [AppScope.log.itemAt(0), AppScope.log.itemAt(1), AppScope.log.itemAt(2)]
            sheet.createObject(scene.root)
        }
    }

    Component {
        id: sheet
        Rectangle {
            anchors.fill: parent
            color: Theme.black
            // Messages last 1600 ms: show them once the pictures are in, just
            // before the picture is taken.
            Timer {
                interval: 1500
                running: true
                onTriggered: {
                    plain.show("COPIED  #" + scene.items[0].idText, false)
                    failing.show("NO SUCH IMAGE  #7", true)
                    scene.ready = true
                }
            }
            Column {
                x: 16; y: 16; spacing: 14
                Row {
                    spacing: 12
                    BrutalButton { label: "NOPE"; icon: "cross"; height: 72; fontSize: 30; action: () => {} }
                    BrutalButton { label: "QUIB"; icon: "check"; iconTrailing: true; primary: true; height: 72; fontSize: 30; action: () => {} }
                    BrutalButton { label: "RETRY"; height: 52; fontSize: 24; action: () => {}; anchors.verticalCenter: parent.verticalCenter }
                }
                Row {
                    spacing: 12
                    BrutalButton { label: "PICK AN IMAGE"; icon: "addPhoto"; primary: true; height: 72; fontSize: 30; action: () => {} }
                    BrutalButton { label: "SUBMIT URL"; height: 52; fontSize: 24; action: null; anchors.verticalCenter: parent.verticalCenter }
                }
                Row {
                    spacing: 12
                    BrutalButton { label: "COPY MARKDOWN"; icon: "check"; primary: true; height: 56; fontSize: 26; action: () => {} }
                    BrutalButton { label: "RETRY"; height: 48; fontSize: 22; action: () => {}; anchors.verticalCenter: parent.verticalCenter }
                    MonoChip { label: "CLEAR"; action: () => {}; anchors.verticalCenter: parent.verticalCenter }
                }
                Row {
                    spacing: 12
                    ItemFrame {
                        width: 238; height: 280; item: scene.items[0]
                        stamp: Component { Stamp { text: "QUIB"; size: 40; stampColor: Theme.accent } }
                    }
                    ItemFrame { width: 238; height: 280; fit: ItemImage.Cover; borderColor: Theme.accent; item: scene.missing }
                }
                Row {
                    spacing: 12
                    ItemFrame { width: 154; compact: true; fit: ItemImage.Cover; borderColor: Theme.idleBorder; item: scene.items[1] }
                    ItemFrame { width: 154; compact: true; borderColor: Theme.idleBorder; item: scene.missing }
                    ItemFrame {
                        width: 154; compact: true; borderColor: Theme.white; item: scene.items[2]
                        footer: Component { CaptionText { text: "FOOTER ROW"; color: Theme.white } }
                    }
                }
            }
            MessageHost { id: plain; width: parent.width / 2; height: parent.height }
            MessageHost { id: failing; x: parent.width / 2; width: parent.width / 2; height: parent.height }
        }
    }
}
