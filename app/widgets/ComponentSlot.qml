import QtQuick

// Shows one instance of `sourceComponent` while `active`, like a Loader (and, like
// one, a focus scope), for components written in files that say
// `pragma ComponentBehavior: Bound` so that they may read that file's ids: a frame's
// footer and stamp, the deck's cards, the push result. Such a component must be made
// in the very context it was written in. Qt 6.4's Loader makes it in a context of
// its own and refuses, while a view's delegate model makes it where it was written:
// hence the Repeater of one. With fillWidth / fillHeight the item takes the slot's
// width / height; otherwise the slot takes the item's implicit size.
FocusScope {
    id: slot
    property Component sourceComponent: null
    property bool active: true
    property bool fillWidth: false
    property bool fillHeight: false
    readonly property Item item: _item
    property Item _item: null
    // The item has just been made.
    signal loaded()

    implicitWidth: _item ? _item.implicitWidth : 0
    implicitHeight: _item ? _item.implicitHeight : 0

    Repeater {
        model: slot.active && slot.sourceComponent ? 1 : 0
        delegate: slot.sourceComponent
        onItemAdded: (index, item) => {
            slot._item = item
            slot.loaded()
        }
        onItemRemoved: (index, item) => { if (slot._item === item) slot._item = null }
    }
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
