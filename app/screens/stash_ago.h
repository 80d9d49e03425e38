#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How long ago a stash entry was copied, as its tile shows it: "now", "5m", "3h",
// "yesterday", "4d", "1w", "2mo". Every division truncates towards zero, so a time
// in the future (the clock was set back) reads "now".
QString stashAgo(qint64 elapsedMicros);
// The same for `time` seen from `now`; both may be in any time zone.
QString stashAgo(const QDateTime& time, const QDateTime& now);

// The tiles' view of stashAgo: the age of a copy time measured from this moment.
// Nothing refreshes it on a timer; a tile computes it whenever it is built.
class StashAgo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString ago(const QDateTime& time) const;
};
