#pragma once

#include <QObject>

// A controller that screens watch. It emits changed() after every change a screen
// can see ("calls its listeners"). After release() it never emits again, and any
// coroutine of it still running ends without effect.
class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Stops notification for good and drops the listeners.
    void release()
    {
        _released = true;
        disconnect(this, &Observable::changed, nullptr, nullptr);
    }
    bool isReleased() const { return _released; }

signals:
    void changed();

protected:
    void notify()
    {
        if (!_released) emit changed();
    }

private:
    bool _released = false;
};
