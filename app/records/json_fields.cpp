/*
 * Reads optional members of a JSON object with three outcomes: missing or null gives nullopt, the
 * expected type gives the value, and anything else throws through wrongType(). optionalInteger()
 * relies on exactInteger(), which returns nullopt for a bad value instead of throwing.
 */
#include "records/json_fields.h"

#include "records/failure.h"

namespace JsonFields {
namespace {

[[noreturn]] void wrongType(const QString& key, const char* expected)
{
    throw TypeFailure(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

} // namespace

bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> exactInteger(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    // toInteger() falls back to its argument for fractions and values out of
    // range; two different fallbacks tell such a value from a real one.
    const qint64 first = value.toInteger(0);
    // For 5.5 the calls give 0 and 1, so it is refused; for 5 both give 5.
    const qint64 second = value.toInteger(1);
    if (first != second) return std::nullopt;
    return first;
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isString()) wrongType(key, "text");
    return value.toString();
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::nullopt;
    const auto number = exactInteger(value);
    // Absence is already handled, so an empty result here means a present but unusable value, such
    // as 5.5.
    if (!number) wrongType(key, "an integer");
    return number;
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::nullopt;
    if (!value.isBool()) wrongType(key, "a boolean");
    return value.toBool();
}

} // namespace JsonFields
