/*
 * An event filter that swallows a finger-type mouse event bound for a window and synchronously
 * sends that window a copy from a mouse device of its own. It has no effect until installed on an
 * object.
 */
#include "pointer_as_mouse.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>

PointerAsMouse::PointerAsMouse(QObject* parent)
    : QObject(parent), _mouse(new QPointingDevice(
                           QStringLiteral("pointer as mouse"), 0, QInputDevice::DeviceType::Mouse,
                           QPointingDevice::PointerType::Generic,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Hover |
                               QInputDevice::Capability::Scroll,
                           1, 5, QString(), QPointingDeviceUniqueId(), this))
{
}

PointerAsMouse::~PointerAsMouse() = default;

bool PointerAsMouse::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    // Only the window's own event is replaced; what is delivered onward from it to other objects
    // passes through.
    if (!watched->isWindowType()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A mouse event a touch screen's touch was turned into stays as it is.
    if (mouse->source() != Qt::MouseEventNotSynthesized) return false;
    if (mouse->pointingDevice()->pointerType() != QPointingDevice::PointerType::Finger)
        return false;
    // The copy may meet this filter again; its device is Generic, not Finger, so it passes and the
    // re-sending does not loop.
    QMouseEvent asMouse(mouse->type(), mouse->position(), mouse->scenePosition(),
                        mouse->globalPosition(), mouse->button(), mouse->buttons(),
                        mouse->modifiers(), _mouse);
    // The constructor takes no timestamp, and handlers that time clicks need the original one.
    asMouse.setTimestamp(mouse->timestamp());
    QCoreApplication::sendEvent(watched, &asMouse);
    event->setAccepted(asMouse.isAccepted());
    return true;
}
