#pragma once

#include "records/iso8601.h"
#include "records/item.h"

#include <QJsonObject>

// One record of the stash: an item and when it was copied (local time, microseconds).
// A row of the log is the same record without a copy time.
class StashEntry {
    Q_GADGET
    Q_PROPERTY(Item item READ item CONSTANT)
    Q_PROPERTY(QDateTime copiedAt READ copiedAtTime CONSTANT)

public:
    StashEntry() = default;
    explicit StashEntry(Item item, Iso8601::DateTime copiedAt = {});

    const Item& item() const { return _item; }
    const Iso8601::DateTime& copiedAt() const { return _copiedAt; }
    QDateTime copiedAtTime() const { return _copiedAt.time; }

    // {"item": {...}, "copied_at": "..."} in that order.
    QJsonObject toJson() const;
    // The same object as compact JSON text, keys in that order and the item's keys in
    // the order Item::toJson names them.
    QByteArray toJsonText() const;
    // Throws TypeFailure on a missing or bad "item" or a non-text "copied_at". `base`
    // builds the item's fallback addresses, as for Item::fromJson.
    static StashEntry fromJson(const QJsonObject& object, const QString& base);

private:
    Item _item;
    Iso8601::DateTime _copiedAt;
};
