#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Writes one compact JSON object whose keys stay in the order they were added.
// QJsonObject sorts its keys, which would reorder the records QUIB stores.
class OrderedJson {
public:
    OrderedJson& add(const QString& key, const QJsonValue& value);
    // `json` is already JSON text (a nested ordered object, for example).
    OrderedJson& addRaw(const QString& key, const QByteArray& json);
    QByteArray text() const { return _body + '}'; }

    // The compact JSON text of a single value.
    static QByteArray valueText(const QJsonValue& value);

private:
    QByteArray _body = "{";
};
