import QtQuick
import QtTest
import Quib

TestCase {
    name: "Root"
    width: 420
    height: 760
    when: windowShown

    Component {
        id: rootComponent
        Main { app: testApp }
    }

    function test_startsOnTheDeckTab() {
        const root = createTemporaryObject(rootComponent, this)
        verify(root)
        compare(testApp.tab, 0)
    }
}
