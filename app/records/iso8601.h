#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// ISO 8601 date-times as the service and the stash write them.
namespace Iso8601 {
// QDateTime keeps milliseconds; the sub-millisecond part travels beside it so that
// a time read with microseconds is written back with the same microseconds.
struct DateTime {
    QDateTime time;  // Qt::UTC when read with a zone, Qt::LocalTime otherwise
    int micros = 0;  // 0..999, the microseconds below time's milliseconds
    bool operator==(const DateTime& o) const { return time == o.time && micros == o.micros; }
};

// Accepts a year of four to six digits with an optional sign, month and day with or
// without hyphens; optionally a blank or "T" and hours, optional minutes, optional
// seconds, optional fraction after "." or ","; optionally "Z"/"z" or ±hh[[:]mm], with
// or without one blank before it. With a zone the result is UTC, without it local
// time. Anything else, and the empty text, gives none.
std::optional<DateTime> parse(const QString& text);

// Extended form with milliseconds, three more digits of microseconds only when they
// are not zero, and "Z" only for a UTC time: "2024-03-07T09:05:01.250Z".
QString format(const DateTime& time);

// The current local time with microseconds.
DateTime nowLocal();
} // namespace Iso8601
