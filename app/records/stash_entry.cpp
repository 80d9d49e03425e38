/*
 * Turns a stash record into JSON and back, both directions sharing the two key constants. toJson
 * yields an object for Qt's JSON classes, toJsonText yields ordered text, and fromJson is strict
 * about the item but lenient about the time.
 */
#include "records/stash_entry.h"

#include "records/failure.h"
#include "records/ordered_json.h"

namespace {
const QString itemKey = QStringLiteral("item");
const QString copiedAtKey = QStringLiteral("copied_at");
} // namespace

StashEntry::StashEntry(Item item, Iso8601::DateTime copiedAt)
    : _item(std::move(item)), _copiedAt(std::move(copiedAt))
{
}

QJsonObject StashEntry::toJson() const
{
    return QJsonObject{{itemKey, _item.toJson()}, {copiedAtKey, Iso8601::format(_copiedAt)}};
}

QByteArray StashEntry::toJsonText() const
{
    OrderedJson json;
    // The item is already JSON text; passed to add, it would be written as one quoted string.
    json.addRaw(itemKey, _item.toJsonText()).add(copiedAtKey, Iso8601::format(_copiedAt));
    return json.text();
}

StashEntry StashEntry::fromJson(const QJsonObject& object, const QString& base)
{
    const QJsonValue item = object.value(itemKey);
    if (!item.isObject()) throw TypeFailure(QStringLiteral("stash entry without an item object"));
    Item parsed = Item::fromJson(item.toObject(), base);

    const QJsonValue copiedAt = object.value(copiedAtKey);
    QString text;
    // A missing or null time leaves the text empty and throws nothing; a number such as 5 throws.
    if (copiedAt.isString())
        text = copiedAt.toString();
    else if (!copiedAt.isUndefined() && !copiedAt.isNull())
        throw TypeFailure(QStringLiteral("\"copied_at\" is not text"));
    // An entry whose time cannot be read is still worth keeping: it counts as copied now.
    const std::optional<Iso8601::DateTime> time = Iso8601::parse(text);
    return StashEntry(std::move(parsed), time ? *time : Iso8601::nowLocal());
}
