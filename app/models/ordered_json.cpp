#include "models/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray OrderedJson::valueText(const QJsonValue& value)
{
    // QJsonDocument only writes arrays and objects; write the value as the one
    // element of an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

OrderedJson& OrderedJson::add(const QString& key, const QJsonValue& value)
{
    return addRaw(key, valueText(value));
}

OrderedJson& OrderedJson::addRaw(const QString& key, const QByteArray& json)
{
    if (_body.size() > 1) _body += ',';
    _body += valueText(key) + ':' + json;
    return *this;
}
