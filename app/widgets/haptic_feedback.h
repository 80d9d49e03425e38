#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML's way to the platform's haptics: `HapticFeedback.mediumImpact()`. Does
// nothing when no haptics service is registered.
class HapticFeedback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void mediumImpact();
};
