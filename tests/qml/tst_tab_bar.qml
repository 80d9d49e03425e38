import QtQuick
import QtTest
import Quib

TestCase {
    id: testCase
    name: "TabBar"
    width: 1000
    height: 200
    visible: true
    when: windowShown

    Component {
        id: barComponent
        QuibTabBar {
            width: 1000
            labels: ["QUIB", "STASH", "PUSH", "LOG"]
            property var selections: []
            onSelect: (tab) => selections.push(tab)
        }
    }

    function labelOf(bar, name) { return findChild(findChild(bar, "tab" + name), "label") }

    function test_startsWithQuibSelected() {
        const bar = createTemporaryObject(barComponent, testCase)
        compare(labelOf(bar, "QUIB").color, Theme.accent)
        for (const name of ["STASH", "PUSH", "LOG"])
            compare(labelOf(bar, name).color, Theme.muted)
    }

    function test_selectedColourFollowsCurrent() {
        const bar = createTemporaryObject(barComponent, testCase, { current: 3 })
        compare(labelOf(bar, "LOG").color, Theme.accent)
        compare(labelOf(bar, "QUIB").color, Theme.muted)
    }

    function test_tapsSelect_data() {
        return [
            { tag: "QUIB, already selected", name: "QUIB", tab: 0 },
            { tag: "STASH", name: "STASH", tab: 1 },
            { tag: "PUSH", name: "PUSH", tab: 2 },
            { tag: "LOG", name: "LOG", tab: 3 },
        ]
    }
    function test_tapsSelect(data) {
        const bar = createTemporaryObject(barComponent, testCase)
        waitForRendering(bar)
        const button = findChild(bar, "tab" + data.name)
        // Anywhere on the button counts, not only on the label.
        mouseClick(button, 4, 4)
        compare(bar.selections, [data.tab])
        mouseClick(button)
        compare(bar.selections, [data.tab, data.tab])
    }

    function test_rowIsCentredAndAtMost480() {
        const bar = createTemporaryObject(barComponent, testCase)
        const row = findChild(bar, "row")
        compare(row.width, 480)
        compare(row.x, 260)
        compare(findChild(bar, "rule").width, 1000)
        compare(findChild(bar, "rule").height, 2)
        compare(findChild(bar, "rule").color, Theme.white)
        compare(findChild(bar, "tabQUIB").width, 120)
        compare(findChild(bar, "tabQUIB").height, 48)
        const narrow = createTemporaryObject(barComponent, testCase, { width: 300 })
        compare(findChild(narrow, "row").width, 260)
        compare(findChild(narrow, "row").x, 20)
    }

    function test_bottomInset_data() {
        return [
            { tag: "none", inset: 0, below: 12 },
            { tag: "20", inset: 20, below: 20 },
        ]
    }
    function test_bottomInset(data) {
        const bar = createTemporaryObject(barComponent, testCase, { bottomInset: data.inset })
        const row = findChild(bar, "row")
        compare(row.y, 8)
        compare(bar.implicitHeight - (row.y + row.height), data.below)
    }

    function test_accessibility() {
        const bar = createTemporaryObject(barComponent, testCase, { current: 1 })
        const stash = findChild(bar, "tabSTASH")
        const log = findChild(bar, "tabLOG")
        compare(findChild(bar, "row").Accessible.role, Accessible.PageTabList)
        compare(stash.Accessible.role, Accessible.PageTab)
        compare(stash.Accessible.name, "STASH")
        verify(stash.Accessible.selected)
        verify(stash.Accessible.checked)
        compare(stash.Accessible.description, "selected")
        verify(!log.Accessible.selected)
        verify(!log.Accessible.checked)
        compare(log.Accessible.description, "")
    }
}
