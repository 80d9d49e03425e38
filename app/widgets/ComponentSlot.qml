import QtQuick

// Shows one instance of `sourceComponent` while `active`, like a Loader (and, like
// one, a focus scope whose item is its child), for components written in files that
// say `pragma ComponentBehavior: Bound` so that they may read that file's ids: a
// frame's footer and stamp, the deck's cards, the push result. Such a component must
// be made in the very context it was written in. Qt 6.4's Loader makes it in a
// context of its own and refuses; createObject() makes it where it was written.
// With fillWidth / fillHeight the item takes the slot's width / height; otherwise
// the slot takes the item's implicit size.
FocusScope {
    id: slot
    property Component sourceComponent: null
    property bool active: true
    property bool fillWidth: false
    property bool fillHeight: false
    readonly property Item item: _item
    // The item has just been made.
    signal loaded()

    property Item _item: null
    property Component _madeFrom: null

    implicitWidth: _item ? _item.implicitWidth : 0
    implicitHeight: _item ? _item.implicitHeight : 0

    // Makes or drops the item at once, as a Loader does: a screen that swaps the
    // component meets the new item right after the assignment.
    function _refresh() {
        const wanted = active && sourceComponent ? sourceComponent : null
        if (_item && _madeFrom === wanted)
            return
        if (_item) {
            const old = _item
            _item = null
            old.visible = false
            old.parent = null
            old.destroy()
        }
        _madeFrom = wanted
        if (!wanted)
            return
        _item = wanted.createObject(slot)
        if (_item)
            loaded()
    }
    onActiveChanged: _refresh()
    onSourceComponentChanged: _refresh()
    Component.onCompleted: _refresh()

    Binding {
        target: slot._item
        when: slot.fillWidth && slot._item !== null
        property: "width"
        value: slot.width
    }
    Binding {
        target: slot._item
        when: slot.fillHeight && slot._item !== null
        property: "height"
        value: slot.height
    }
}
