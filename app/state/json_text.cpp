/*
 * Writes only the outer object's braces, commas and colons by hand; keys and ordinary values go
 * through value(), so quoting and escaping stay Qt's.
 */
#include "state/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonText {

QByteArray value(const QJsonValue& value)
{
    // QJsonDocument only writes arrays and objects: wrap the value in a one-element
    // array and take the brackets off again.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 12 the text is "[12]", 4 bytes, and mid(1, 2) leaves "12".
    return text.mid(1, text.size() - 2);
}

QByteArray object(const QJsonObject& object, const QStringList& order,
                  const QList<std::pair<QString, QByteArray>>& raw)
{
    QStringList keys;
    // A key found in neither `object` nor `raw` is skipped, not written as null.
    for (const QString& key : order) {
        const bool isRaw = std::any_of(raw.begin(), raw.end(),
                                       [&key](const auto& entry) { return entry.first == key; });
        if (object.contains(key) || isRaw) keys.append(key);
    }
    for (const QString& key : object.keys()) {
        if (!keys.contains(key)) keys.append(key);
    }

    QByteArray text("{");
    for (const QString& key : std::as_const(keys)) {
        // Past the opening brace alone, a member has already been written.
        if (text.size() > 1) text += ',';
        text += value(QJsonValue(key));
        text += ':';
        auto rawEntry = std::find_if(raw.begin(), raw.end(),
                                     [&key](const auto& entry) { return entry.first == key; });
        // Raw text wins over the object's own value and must already be valid JSON, as nothing
        // checks it here.
        text += rawEntry != raw.end() ? rawEntry->second : value(object.value(key));
    }
    text += '}';
    return text;
}

} // namespace JsonText
