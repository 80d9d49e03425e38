/*
 * Builds the short strings shown for an item from its format label and creation time. A missing
 * part comes back as an empty string, which meta() and spokenName() leave out of their lists, so
 * no stray separator appears.
 */
#include "screens/item_text.h"

#include <QStringList>

QString ItemText::shortDate(const Item& item)
{
    if (!item.hasCreatedAt()) return {};
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QDate date = item.createdAt().date();
    // An invalid date has month 0, which would index before the table; a valid one runs from 1 to
    // 12, so March reads months[2].
    if (!date.isValid()) return {};
    return QString::fromLatin1(months[date.month() - 1]) + QLatin1Char(' ') +
           QString::number(date.day());
}

QString ItemText::isoDate(const Item& item)
{
    if (!item.hasCreatedAt()) return {};
    const QDate date = item.createdAt().date();
    if (!date.isValid()) return {};
    // The year in plain decimal (no padding), month and day on two digits.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString ItemText::meta(const Item& item)
{
    QStringList parts;
    const QString format = item.formatLabel();
    if (!format.isEmpty()) parts << format;
    const QString date = isoDate(item);
    if (!date.isEmpty()) parts << date;
    return parts.join(QStringLiteral(" · "));
}

QString ItemText::tileLabel(const Item& item)
{
    const QString format = item.formatLabel();
    return format.isEmpty() ? shortDate(item) : format;
}

QString ItemText::spokenName(const Item& item, const QString& more)
{
    // The id part goes in unconditionally, so the list is never empty; a "GIF" label with an empty
    // `more` gives "QUIB 42, GIF".
    QStringList parts{QStringLiteral("QUIB ") + item.idText()};
    for (const QString& part : {tileLabel(item), more}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(", "));
}
