pragma ComponentBehavior: Bound
import QtQuick
import Quib

// The card stack: two tilted ghost outlines, the `nextCard` (a Component, optional)
// and the draggable `topCard` (a Component). A card released far enough (or fast enough) flies off sideways; otherwise
// it springs back. The deck knows nothing of items: it reports through two signals.
//   progress(value): drag progress −1..1 on every movement, ±1 when a fling starts,
//                    0 when a fling or spring-back has finished.
//   swiped(direction): once per finished fling, before its progress(0);
//                    direction is SwipeDeck.ToLeft (0) or SwipeDeck.ToRight (1).
// The owner recreates the deck for every new top card, so each card starts at rest;
// a deck removed while its card is moving reports nothing more.
Item {
    id: deck

    // Not "Left"/"Right": Item already has those names (its transform origins).
    enum Direction { ToLeft, ToRight }

    property Component topCard: null
    property Component nextCard: null
    property SwipeDeckController controller: null
    // Release distance past which a drag flings; also where progress reaches ±1.
    property real threshold: 110

    signal swiped(int direction)
    signal progress(real value)

    // Displacement of the top card from rest.
    property real _offsetX: 0
    property real _offsetY: 0
    property bool _busy: false
    // The running tween: its end points and, for a fling, where the card goes.
    property real _fromX: 0
    property real _fromY: 0
    property real _toX: 0
    property real _toY: 0
    property int _runDirection: -1
    // Eased time of the running tween, 0..1 (a spring-back overshoots past 1).
    property real _t: 0
    property var _attachedTo: null
    property bool _live: false
    property bool _removed: false

    readonly property real _flingSpeed: 900

    function _progressNow() {
        return Math.max(-1, Math.min(1, _offsetX / threshold))
    }

    function _onPanUpdate(dx, dy) {
        if (_busy || _removed)
            return
        _offsetX += dx
        _offsetY += dy
        progress(_progressNow())
    }

    function _onPanEnd(vx) {
        if (_busy || _removed)
            return
        const dx = _offsetX
        if (Math.abs(dx) > threshold)
            _fling(dx > 0 ? SwipeDeck.ToRight : SwipeDeck.ToLeft)
        else if (Math.abs(vx) > _flingSpeed)
            _fling(vx > 0 ? SwipeDeck.ToRight : SwipeDeck.ToLeft)
        else
            _settle()
    }

    function _fling(direction) {
        if (_busy || _removed)
            return
        const w = width > 0 ? width : 400
        const s = direction === SwipeDeck.ToRight ? 1 : -1
        _fromX = _offsetX
        _fromY = _offsetY
        // The target does not depend on where the card starts: always 200 px past
        // the side, drifting down on a right fling and up on a left one.
        _toX = s * (w + 200)
        _toY = _offsetY + s * 40
        progress(s)
        _run(flingAnimation, direction)
    }

    function _settle() {
        _fromX = _offsetX
        _fromY = _offsetY
        _toX = 0
        _toY = 0
        _run(settleAnimation, -1)
    }

    // direction: where the card flies, or -1 for a spring-back.
    function _run(animation, direction) {
        _busy = true
        _runDirection = direction
        _t = 0
        animation.restart()
    }

    function _finish() {
        if (_removed)
            return
        const self = deck
        const direction = _runDirection
        _runDirection = -1
        _offsetX = 0
        _offsetY = 0
        _busy = false
        if (direction >= 0)
            self.swiped(direction)
        // The owner usually replaces this deck from inside `swiped`; the last report
        // still goes out, but nothing of the deck is touched after it.
        self.progress(0)
    }

    on_TChanged: {
        if (!_busy)
            return
        _offsetX = _fromX + (_toX - _fromX) * _t
        _offsetY = _fromY + (_toY - _fromY) * _t
    }

    function _attach() {
        if (_attachedTo === controller)
            return
        if (_attachedTo && _attachedTo._attached === deck)
            _attachedTo._attached = null
        _attachedTo = controller
        if (controller)
            controller._attached = deck
    }

    function _remove() {
        if (_removed)
            return
        _removed = true
        flingAnimation.stop()
        settleAnimation.stop()
        _runDirection = -1
        // A newer deck may already have taken the controller; leave it to that one.
        if (_attachedTo && _attachedTo._attached === deck)
            _attachedTo._attached = null
        _attachedTo = null
    }

    onControllerChanged: if (_live && !_removed) _attach()
    onParentChanged: if (_live && parent === null) _remove()
    Component.onCompleted: { _live = true; _attach() }
    Component.onDestruction: _remove()

    NumberAnimation {
        id: flingAnimation
        target: deck
        property: "_t"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        onFinished: deck._finish()
    }

    NumberAnimation {
        id: settleAnimation
        target: deck
        property: "_t"
        from: 0
        to: 1
        duration: 260
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
        onFinished: deck._finish()
    }

    // Whether the top card is in its place (not dragged, flying or springing back).
    readonly property bool atRest: _offsetX === 0 && _offsetY === 0

    // Two outlines tilted against each other peek out from under the cards. The
    // lower one has nothing but the window's black beneath it, so it needs no black
    // of its own. The upper one's black hides the lower one's outline where that runs
    // under it, which is never deeper inside its edge than their offset and their
    // tilt apart reach across the larger side (plus a margin for the soft edges).
    readonly property real _lowerTilt: -0.05
    readonly property real _upperTilt: 0.035
    // At rest the top card hides every part of them inside the deck's bounds, so only
    // what lies around the bounds is drawn: four strips (above, below, left, right)
    // each cut out of the whole. The top card then needs no black of its own. While
    // it moves, the whole is drawn instead (number 0).
    readonly property real _margin: 40
    Repeater {
        model: 5
        Item {
            id: strip
            required property int index
            readonly property bool whole: index === 0
            readonly property bool side: index >= 3
            objectName: whole ? "outlines" : "outlineStrip"
            x: whole ? 0 : index === 4 ? deck.width : -deck._margin
            y: whole || side ? 0 : index === 2 ? deck.height : -deck._margin
            width: whole ? deck.width : side ? deck._margin : deck.width + 2 * deck._margin
            height: whole || side ? deck.height : deck._margin
            clip: !whole
            visible: whole !== deck.atRest
            Item {
                x: -strip.x
                y: -strip.y
                GhostFrame {
                    color: "#ff3a3a3a"
                    x: 12
                    y: -6
                    width: deck.width - 24
                    height: deck.height + 6
                    rotation: deck._lowerTilt * 180 / Math.PI
                    antialiasing: true
                }
                GhostFrame {
                    color: "#ff5a5a5a"
                    x: 6
                    y: -3
                    width: deck.width - 12
                    height: deck.height + 3
                    rotation: deck._upperTilt * 180 / Math.PI
                    antialiasing: true
                    fill: 8 + Math.sin(deck._upperTilt - deck._lowerTilt) * (Math.max(width, height) / 2 + 3)
                }
            }
        }
    }

    // The next card is drawn only while the top card is away from its place: at rest
    // the top card covers it whole. Kept made and visible (its picture loads and waits
    // as before); only its drawing is skipped.
    ComponentSlot {
        id: nextLayer
        objectName: "nextLayer"
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        enabled: false
        opacity: deck.atRest ? 0 : 1
        sourceComponent: deck.nextCard
    }

    // Moved and turned by transforms only, so dragging never relays out the card.
    Item {
        id: topLayer
        width: deck.width
        height: deck.height
        antialiasing: true
        transform: [
            Rotation {
                origin.x: topLayer.width / 2
                origin.y: topLayer.height / 2
                angle: deck._offsetX / 1400 * 180 / Math.PI
            },
            Translate {
                x: deck._offsetX
                y: deck._offsetY
            }
        ]
        ComponentSlot {
            anchors.fill: parent
            fillWidth: true
            fillHeight: true
            sourceComponent: deck.topCard
        }
    }

    // Catches drags on the card's resting area; it never moves, so pointer
    // positions stay in one frame of reference while the card flies about.
    SwipeSurface {
        anchors.fill: parent
        onMoved: (dx, dy) => deck._onPanUpdate(dx, dy)
        onReleased: (vx, vy) => deck._onPanEnd(vx)
    }
}
