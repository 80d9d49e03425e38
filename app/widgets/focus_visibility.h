#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether the keyboard focus is on show. The focus ring is for someone finding
// their way with the keys: it shows from the user's last key on, and goes with
// the next press of a mouse, a finger or a pen. Focus a program gives after a
// click (the action sheet on its first row, the item screen on its picture) so
// stays unmarked until a key is pressed, and a key moving or giving the focus shows
// it at once. A modifier alone (Ctrl held for a Ctrl+click) is no sign of the
// keyboard. Watches every event of the application; one per QML engine.
class FocusVisibility : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Writable for a picture of the ring drawn without a keyboard (tools/snap).
    Q_PROPERTY(bool byKeyboard READ byKeyboard WRITE setByKeyboard NOTIFY byKeyboardChanged)

public:
    explicit FocusVisibility(QObject* parent = nullptr);

    bool byKeyboard() const { return _byKeyboard; }
    void setByKeyboard(bool byKeyboard);

signals:
    void byKeyboardChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _byKeyboard = false;
};
