#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// Compact JSON text with the object keys in an order of our choosing. QJsonDocument
// always writes keys sorted, but the stash's stored text keeps "item" before
// "copied_at" and an item's keys in the order the item writes them.
namespace JsonText {
// One value, compact; objects nested inside it are written with sorted keys.
QByteArray value(const QJsonValue& value);
// An object whose keys named in `order` come first, in that order, and any other
// keys after them, sorted. Values given as raw text are written verbatim.
QByteArray object(const QJsonObject& object, const QStringList& order,
                  const QList<std::pair<QString, QByteArray>>& raw = {});
} // namespace JsonText
