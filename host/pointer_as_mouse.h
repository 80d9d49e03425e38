#pragma once

#include <QObject>

class QPointingDevice;

// Hands the windows a pointer's button and motion events as a mouse's.
//
// Qt's Wayland plugin (and X11 with some touchpads) reports the events of a wl_pointer
// — a mouse as much as a touchpad — as coming from a device whose pointer type is
// Finger. Qt Quick's pointer handlers do not check the buttons of a finger, so a
// handler for the right button would take a left click too: one click on a tile
// would open the item and its action sheet. A button event is never a finger's:
// this re-sends it from a mouse, so every handler sees the button it was made for.
// Touch screens send touch events, which pass untouched.
class PointerAsMouse : public QObject {
    Q_OBJECT
public:
    explicit PointerAsMouse(QObject* parent = nullptr);
    ~PointerAsMouse() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointingDevice* _mouse;
};
