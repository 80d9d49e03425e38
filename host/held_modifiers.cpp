/*
 * Tracks modifier keys through an event filter on the application object, which updates one stored
 * set and lets events pass on. Queries return that set, except on xcb, where the window system is
 * asked afresh each time.
 */
#include "held_modifiers.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
// NoModifier is zero, so for an ordinary key the caller's test fails and the event's own modifiers
// stand.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}
} // namespace

HeldModifiers::HeldModifiers(QObject* parent)
    : QObject(parent), _askServer(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    // Under a plain QCoreApplication the cast gives null and no state signal is connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) _held = {};
                });
    }
}

Qt::KeyboardModifiers HeldModifiers::held() const
{
    return _askServer ? QGuiApplication::queryKeyboardModifiers() : _held;
}

bool HeldModifiers::eventFilter(QObject* watched, QEvent* event)
{
    // Every event reaches the filter once per receiver on its way up; only those sent
    // to a window are the input as it came in.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        _held = key->modifiers();
        // Releasing Ctrl with Shift down reports Ctrl+Shift; clearing the key's own flag leaves
        // Shift. A press sets the flag instead.
        if (const Qt::KeyboardModifier own = modifierOfKey(key->key()))
            _held.setFlag(own, event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        // Pointer events change no modifier themselves, so their state is taken whole.
        _held = static_cast<QInputEvent*>(event)->modifiers();
        break;
    case QEvent::FocusOut:
        _held = {};
        break;
    default:
        break;
    }
    return false;
}
