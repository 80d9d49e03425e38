#pragma once

#include <QObject>

// Which modifier keys the user holds right now, as far as this program can know.
//
// QGuiApplication::keyboardModifiers() is the state of the last input event this
// program saw, and the release of a modifier key is reported with that modifier still
// in it (X11 and Wayland alike). After Ctrl+C, the program would go on believing Ctrl
// held until the next key, so a click on the tray icon would read as a Control-click.
// This watch takes each key's own press or release as the truth for that key, forgets
// all keys when the program loses the keyboard (it no longer hears their release), and
// on X11, where the server can be asked, asks it.
class HeldModifiers : public QObject {
    Q_OBJECT
public:
    explicit HeldModifiers(QObject* parent = nullptr);

    Qt::KeyboardModifiers held() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _askServer;
    Qt::KeyboardModifiers _held;
};
