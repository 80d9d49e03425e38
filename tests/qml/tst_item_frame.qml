import QtQuick
import QtTest
import Quib
import QuibTest

TestCase {
    id: testCase
    name: "ItemFrame"
    width: 500
    height: 700
    visible: true
    when: windowShown

    // Plain stand-ins for items: the frame reads only these fields; without an
    // imageUrl the picture stays loading.
    function sample(id, format) { return { valid: true, idText: String(id), formatLabel: format } }

    Component {
        id: frameComponent
        ItemFrame { width: 300; height: 400 }
    }
    Component {
        id: footerComponent
        Text { objectName: "ownFooter"; text: "MY ROW"; color: "white" }
    }
    Component {
        id: stampComponent
        Stamp { text: "QUIB"; size: 40 }
    }

    function test_caption_data() {
        return [
            { tag: "with format", format: "GIF", left: "#42 · GIF" },
            { tag: "without format", format: "", left: "#42" },
        ]
    }
    function test_caption(data) {
        const frame = createTemporaryObject(frameComponent, testCase, { item: sample(42, data.format) })
        compare(findChild(frame, "captionLeft").text, data.left)
        compare(findChild(frame, "captionLeft").color, Theme.white)
        // The test service is http://127.0.0.1:9.
        compare(findChild(frame, "captionRight").text, "127.0.0.1:9/i/42")
        compare(findChild(frame, "captionRight").color, Theme.accent)
    }

    function test_longCaptionElidesOnlyTheLeftText() {
        const frame = createTemporaryObject(frameComponent, testCase,
                                            { width: 200, item: sample("9007199254740993", "JPEG") })
        const left = findChild(frame, "captionLeft")
        const right = findChild(frame, "captionRight")
        verify(left.truncated)
        verify(!right.truncated)
        compare(right.width, right.implicitWidth)
        verify(left.x + left.width <= right.x)
    }

    function test_footerReplacesTheCaption() {
        const frame = createTemporaryObject(frameComponent, testCase,
                                            { item: sample(42, "GIF"), footer: footerComponent, borderColor: Theme.idleBorder })
        const own = findChild(frame, "ownFooter")
        verify(own)
        // The frame's own caption texts are not even made.
        verify(!findChild(frame, "captionLeft"))
        verify(!findChild(frame, "captionRight"))
        const bar = findChild(frame, "captionBar")
        // Still under the 2-px rule in the border colour.
        compare(bar.children[0].height, 2)
        compare(bar.children[0].color, Theme.idleBorder)
        compare(own.mapToItem(bar, 0, 0).y, 10)
    }

    function test_stamp() {
        const full = createTemporaryObject(frameComponent, testCase, { item: sample(1, ""), stamp: stampComponent })
        const loader = findChild(full, "stamp")
        verify(loader.item)
        compare(loader.x, 12)
        compare(loader.y, 12)
        fuzzyCompare(loader.rotation, -0.21 * 180 / Math.PI, 1e-9)

        const compact = createTemporaryObject(frameComponent, testCase,
                                              { item: sample(1, ""), stamp: stampComponent, compact: true })
        verify(!findChild(compact, "stamp").item)
    }

    function test_fullLayoutWhileLoading() {
        const frame = createTemporaryObject(frameComponent, testCase, { item: sample(5, "PNG") })
        const area = findChild(frame, "pictureArea")
        const bar = findChild(frame, "captionBar")
        verify(findChild(frame, "pending").visible)
        verify(!findChild(frame, "failed").visible)
        // The caption bar is complete already, and the picture takes the rest.
        compare(findChild(frame, "captionLeft").text, "#5 · PNG")
        compare(area.height + bar.height + 4, 400)
        compare(bar.y + bar.height, 398)
    }

    readonly property var failing: TestEnv.deck.item(77)

    function test_compactFailureIsASquare() {
        // No image network is registered here, so every picture fails.
        const frame = createTemporaryObject(frameComponent, testCase,
                                            { width: 240, compact: true, item: failing })
        tryCompare(frame, "imageStatus", ItemImage.Failed)
        const area = findChild(frame, "pictureArea")
        verify(findChild(frame, "failed").visible)
        compare(area.width, 236)
        compare(area.height, 236)
        verify(findChild(frame, "captionBar").visible)
        compare(frame.implicitHeight, 2 + 236 + findChild(frame, "captionBar").height + 2)
    }
}
