#include "records/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Text that JSON writes as it stands: printable ASCII without quote or backslash. URLs,
// ids and the Markdown snippets are nearly always that, and writing them directly
// spares a document per value; anything else goes through QJsonDocument.
bool plainAscii(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u > 0x7e || u == u'"' || u == u'\\') return false;
    }
    return true;
}
} // namespace

QByteArray OrderedJson::valueText(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (plainAscii(text)) {
            QByteArray out;
            out.reserve(text.size() + 2);
            out += '"';
            out += text.toLatin1();
            out += '"';
            return out;
        }
    } else if (value.isDouble() && value.toDouble() == double(value.toInteger()) &&
               qAbs(value.toInteger()) < (qint64(1) << 53)) {
        return QByteArray::number(value.toInteger());
    }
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
