#include "records/iso8601.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

namespace Iso8601 {
namespace {

// Each separator is optional on its own, so the basic forms (20240307T090501)
// and the extended ones (2024-03-07T09:05:01) both read. A year without
// hyphens takes the digits that leave exactly four for month and day.
const QRegularExpression& pattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                         // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)?)" // time
                       R"(( ?[zZ]| ?([+-])(\d\d)(?::?(\d\d))?)?$)"));               // zone
    return re;
}

int capturedInt(const QRegularExpressionMatch& match, int group)
{
    return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
}

// ISO years count a year 0 (1 BC); QDate skips it.
int toQtYear(int isoYear)
{
    return isoYear <= 0 ? isoYear - 1 : isoYear;
}
int toIsoYear(int qtYear)
{
    return qtYear < 0 ? qtYear + 1 : qtYear;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString yearText(int isoYear)
{
    // Outside 0000..9999 the year needs its sign and six digits to read back.
    if (isoYear >= 0 && isoYear <= 9999)
        return QStringLiteral("%1").arg(isoYear, 4, 10, QLatin1Char('0'));
    const QChar sign = isoYear < 0 ? QLatin1Char('-') : QLatin1Char('+');
    return sign + QStringLiteral("%1").arg(std::abs(isoYear), 6, 10, QLatin1Char('0'));
}

} // namespace

std::optional<DateTime> parse(const QString& text)
{
    const QRegularExpressionMatch match = pattern().match(text);
    if (!match.hasMatch()) return std::nullopt;

    const int year = match.capturedView(1).toInt();
    const int month = capturedInt(match, 2);
    const int day = capturedInt(match, 3);
    int hour = capturedInt(match, 4);
    const int minute = capturedInt(match, 5);
    const int second = capturedInt(match, 6);

    // Up to six fraction digits are kept; finer ones are dropped.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const int millis = fraction.left(3).toInt();
    const int micros = fraction.mid(3).toInt();

    QDate date(toQtYear(year), month, day);
    if (!date.isValid() || minute > 59 || second > 59) return std::nullopt;
    // 24:00 is the midnight that ends the day.
    if (hour == 24) {
        if (minute != 0 || second != 0 || millis != 0 || micros != 0) return std::nullopt;
        hour = 0;
        date = date.addDays(1);
    }
    if (hour > 23) return std::nullopt;
    const QTime time(hour, minute, second, millis);

    if (match.capturedView(8).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return DateTime{local, micros};
    }

    int offsetSeconds = 0;
    if (!match.capturedView(9).isEmpty()) {
        const int zoneHours = capturedInt(match, 10);
        const int zoneMinutes = capturedInt(match, 11);
        if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
        offsetSeconds = (zoneHours * 60 + zoneMinutes) * 60;
        if (match.capturedView(9) == QLatin1String("-")) offsetSeconds = -offsetSeconds;
    }
    // The wall-clock reading at that offset, moved to UTC.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    if (!utc.isValid()) return std::nullopt;
    return DateTime{utc, micros};
}

QString format(const DateTime& value)
{
    const bool isUtc = value.time.timeSpec() != Qt::LocalTime;
    const QDateTime time = isUtc ? value.time.toUTC() : value.time;
    const QDate date = time.date();
    const QTime clock = time.time();

    QString text = yearText(toIsoYear(date.year())) + QLatin1Char('-') + twoDigits(date.month()) +
                   QLatin1Char('-') + twoDigits(date.day()) + QLatin1Char('T') +
                   twoDigits(clock.hour()) + QLatin1Char(':') + twoDigits(clock.minute()) +
                   QLatin1Char(':') + twoDigits(clock.second()) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(clock.msec(), 3, 10, QLatin1Char('0'));
    if (value.micros != 0) text += QStringLiteral("%1").arg(value.micros, 3, 10, QLatin1Char('0'));
    if (isUtc) text += QLatin1Char('Z');
    return text;
}

DateTime nowLocal()
{
    using namespace std::chrono;
    const qint64 sinceEpoch =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 millis = sinceEpoch / 1000;
    const int micros = int(sinceEpoch % 1000);
    return {QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), micros};
}

} // namespace Iso8601
