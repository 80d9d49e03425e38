#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Typed reads of one member of a JSON object. A member that holds JSON null
// counts as absent; a member of another JSON type throws TypeFailure naming it.
namespace JsonFields {

// True when the key is missing or holds null.
bool isAbsent(const QJsonValue& value);

// A JSON number that is a whole value within signed 64 bits. The JSON reader
// cannot tell 5 from 5.0, so both count; 5.5 and 1e19 do not.
std::optional<qint64> exactInteger(const QJsonValue& value);

std::optional<QString> optionalText(const QJsonObject& object, const QString& key);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& key);

} // namespace JsonFields
