/*
 * Turns the application's input events into one flag, changed through setByKeyboard. The filter
 * only observes: each event still reaches its receiver.
 */
#include "widgets/focus_visibility.h"

#include <QCoreApplication>
#include <QKeyEvent>

FocusVisibility::FocusVisibility(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void FocusVisibility::setByKeyboard(bool byKeyboard)
{
    // Key presses repeat while someone types, so the signal goes out only when the value flips.
    if (_byKeyboard == byKeyboard) return;
    _byKeyboard = byKeyboard;
    emit byKeyboardChanged();
}

bool FocusVisibility::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            break;
        default:
            setByKeyboard(true);
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setByKeyboard(false);
        break;
    default:
        break;
    }
    // The base filter returns false, so the event goes on to its target; returning true here would
    // swallow input for the whole application.
    return QObject::eventFilter(watched, event);
}
