/*
 * Turns an elapsed time into one short label by trying units from the smallest up, so each test
 * relies on the earlier ones having returned.
 */
#include "screens/stash_ago.h"

QString stashAgo(qint64 elapsedMicros)
{
    constexpr qint64 minute = 60'000'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;

    const qint64 minutes = elapsedMicros / minute;
    if (minutes < 1) return QStringLiteral("now");
    if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
    const qint64 hours = elapsedMicros / hour;
    if (hours < 24) return QString::number(hours) + QLatin1Char('h');
    const qint64 days = elapsedMicros / day;
    // Goes by elapsed time, not the calendar: anything from 24 up to 48 hours lands here.
    if (days < 2) return QStringLiteral("yesterday");
    if (days < 7) return QString::number(days) + QLatin1Char('d');
    if (days < 30) return QString::number(days / 7) + QLatin1Char('w');
    // A month counts as 30 days and no larger unit follows, so 400 days give "13mo".
    return QString::number(days / 30) + QStringLiteral("mo");
}

QString stashAgo(const QDateTime& time, const QDateTime& now)
{
    if (!time.isValid() || !now.isValid()) return QStringLiteral("now");
    return stashAgo(time.msecsTo(now) * 1000);
}

QString StashAgo::ago(const QDateTime& time) const
{
    return stashAgo(time, QDateTime::currentDateTime());
}
