#pragma once

#include <QObject>

// A controller that screens watch. Each property has its own NOTIFY signal, emitted
// only when that property's value changed; changed() follows after every change a
// screen can see, for listeners of the whole state ("calls its listeners"). After
// release() nothing is emitted again, and any coroutine of it still running ends
// without effect.
class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Stops notification for good and drops the listeners of the whole state.
    void release()
    {
        _released = true;
        disconnect(this, &Observable::changed, nullptr, nullptr);
    }
    bool isReleased() const { return _released; }

signals:
    void changed();

protected:
    // Emits the signal of every property whose value differs from the last one
    // announced, then changed().
    void notify()
    {
        if (_released) return;
        announceProperties();
        emit changed();
    }
    // Compares each property with its last announced value and emits its signal when
    // it differs.
    virtual void announceProperties() {}

    // Remembers `now` in `last`, emitting `signal` when it differs.
    template <typename T, typename Owner>
    void announce(T& last, const T& now, void (Owner::*signal)())
    {
        if (last == now) return;
        last = now;
        (static_cast<Owner*>(this)->*signal)();
    }

private:
    bool _released = false;
};
