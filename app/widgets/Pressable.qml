import QtQuick
import Quib

// The base of everything the user presses: buttons, chips, tabs, sheet rows, tiles,
// cards. What they must all do alike lives here, so a fix to the keys, the focus or
// what a screen reader hears lands once:
//   - Tab reaches it; Return, the keypad's Enter and Space run it (`activated`), as
//     do a tap and a screen reader's press action. With `hasMenu`, the context-menu
//     key, Shift+F10, a right click and a long press ask for its menu
//     (`menuRequested`). Other keys come out as `otherKey(event)`; accept the event
//     to keep it.
//   - A screen reader reads it as a button (unless `Accessible.role` says otherwise)
//     named by `Accessible.name`, which each control sets.
//   - `available: false` leaves the look to the control, but the control is skipped
//     by Tab, deaf to taps and keys, and read as unavailable (Qt 6.4 does not pass
//     `enabled` on to screen readers; the description does).
//   - Pointing at a tappable one turns the cursor into a hand; `hovered` is there for
//     the look. There is no pressed look.
//   - The focus ring shows for keyboard focus only: a click runs the control without
//     focusing it, and focus given after a click shows no ring until a key is
//     pressed (FocusVisibility).
// Written on QtQuick alone: the Templates' button would add its import to start-up,
// where the tab bar and the deck's buttons are on the first screen.
Item {
    id: control

    property bool available: true
    property bool hasMenu: false
    // Whether a left tap runs it. The deck's card leaves taps to the swipe under it.
    property bool tappable: true
    // The press is the control's alone (an exclusive grab): a tap handler that only
    // watches lets the press on to the handlers beneath, so whatever lies under a
    // sheet or a dialog would act on the same click. A tile or a picture that a grid,
    // a pager or a drag-out reads the same press from watches instead
    // (TapHandler.DragThreshold).
    property int tapPolicy: TapHandler.ReleaseWithinBounds
    readonly property alias hovered: hover.hovered
    // A press is on it now (a grid does not hand such a tile to another row).
    readonly property alias pressed: tap.pressed
    // The focus ring's distance inside the edge (negative: outside) and its colour.
    property real focusInset: 4
    property color focusColor: Theme.accent

    signal activated()
    signal menuRequested()
    signal otherKey(var event)

    enabled: available
    activeFocusOnTab: available

    Accessible.role: Accessible.Button
    Accessible.description: available ? "" : "Unavailable"
    Accessible.onPressAction: if (control.available) control.activated()

    Keys.onPressed: (event) => {
        if (!control.available)
            return
        if (Keyboard.activates(event)) {
            event.accepted = true
            control.activated()
        } else if (control.hasMenu && Keyboard.opensMenu(event)) {
            event.accepted = true
            control.menuRequested()
        } else {
            control.otherKey(event)
        }
    }

    HoverHandler {
        id: hover
        enabled: control.tappable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        enabled: control.tappable
        gesturePolicy: control.tapPolicy
        // A press that is the control's alone stays so when it moves: a handler beneath
        // that may take a press over from anything (a picture's drag-out under a sheet's
        // row) is refused it, so the row's tap is not cancelled and nothing beneath
        // drags. A Flickable holding the control (an item, not a handler) may still
        // take the press to scroll.
        grabPermissions: control.tapPolicy === TapHandler.ReleaseWithinBounds
                         ? PointerHandler.CanTakeOverFromItems
                           | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                           | PointerHandler.ApprovesTakeOverByItems
                           | PointerHandler.ApprovesCancellation
                         : PointerHandler.CanTakeOverFromItems
                           | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                           | PointerHandler.ApprovesTakeOverByAnything
        onTapped: control.activated()
        onLongPressed: if (control.hasMenu) control.menuRequested()
    }
    // A press held past the long-press time is no tap. Only a control with a menu
    // reads a long press; on any other, a press that lingers (a hesitant hand, a
    // slow slide) and is let go on the control still runs it.
    Binding {
        target: tap
        property: "longPressThreshold"
        value: 86400
        when: !control.hasMenu
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: control.hasMenu
        onTapped: control.menuRequested()
    }
    FocusRing {
        objectName: "focusRing"
        z: 5
        inset: control.focusInset
        border.color: control.focusColor
    }
}
