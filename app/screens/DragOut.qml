import QtQuick
import Quib

// Drags an item out of QUIB onto another program: a review's comment box takes the
// Markdown, a folder or a chat the picture's file, a rich-text editor the picture.
// Put it on the item's picture. Only a press that moves past the platform's drag
// distance starts a drag, so a tap or a long press on the same picture still works.
DragHandler {
    id: handler
    property var item
    // Whether the picture is shown (and so in the disk cache): only then the drag
    // carries the picture's file and shows its thumbnail.
    property bool pictureShown: false
    // A drop counts as a use; false keeps the stash's order, as COPY MARKDOWN does there.
    property bool restash: true

    // Made at the first drag: every tile of a grid has a drag-out, and few are dragged.
    property ItemActions _actions: null
    readonly property Component _actionsComponent: Component {
        ItemActions {
            stash: AppScope.stash
            onMessage: (text, error) => AppScope.navigator.showMessage(text, error)
        }
    }

    // The threshold is left at its default, the platform's drag distance.
    target: null
    // A finger's drag scrolls and pages; any other pointer drags the item out. That
    // must include a touchpad: Qt's Wayland plugin reports every wl_pointer, a mouse
    // too, as one. Once past the distance the drag is this handler's: the grid or
    // pager under it may not take it.
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
                     | PointerDevice.Airbrush | PointerDevice.Puck
    grabPermissions: PointerHandler.CanTakeOverFromAnything

    onActiveChanged: {
        if (!active || !item || !item.valid)
            return
        if (!_actions)
            _actions = _actionsComponent.createObject(handler)
        _actions.dragOut(item, pictureShown, restash)
    }
}
