#pragma once

#include "records/iso8601.h"
#include "records/item.h"
#include "state/item_feed.h"
#include "models/item_list_model.h"

#include <QJsonObject>

// One record of the stash: an item and when it was copied (local time, microseconds).
class StashEntry {
    Q_GADGET
    Q_PROPERTY(Item item READ item CONSTANT)
    Q_PROPERTY(QDateTime copiedAt READ copiedAtTime CONSTANT)

public:
    StashEntry() = default;
    StashEntry(Item item, Iso8601::DateTime copiedAt);

    const Item& item() const { return _item; }
    const Iso8601::DateTime& copiedAt() const { return _copiedAt; }
    QDateTime copiedAtTime() const { return _copiedAt.time; }

    // {"item": {...}, "copied_at": "..."} in that order.
    QJsonObject toJson() const;
    // The same object as compact JSON text, keys in that order and the item's keys in
    // the order Item::toJson names them.
    QByteArray toJsonText() const;
    // Throws TypeFailure on a missing or bad "item" or a non-text "copied_at".
    static StashEntry fromJson(const QJsonObject& object);

private:
    Item _item;
    Iso8601::DateTime _copiedAt;
};

// The copy history of this machine: at most 100 items, newest first, kept as one
// JSON text under "stash.v1" in the preferences store.
class StashStore : public ItemFeed {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(ItemListModel* model READ model CONSTANT)

public:
    static constexpr int capacity = 100;
    static constexpr const char* key = "stash.v1";
    // Where a stored text that did not load is kept before the first change writes
    // over it; a later unreadable text replaces it.
    static constexpr const char* unreadableKey = "stash.v1.unreadable";

    explicit StashStore(QObject* parent = nullptr);

    QCoro::Task<void> load();
    // Change the list, notify, then write; a write failure is thrown to the caller.
    QCoro::Task<void> add(Item item);
    QCoro::Task<void> remove(Item item);
    QCoro::Task<void> clear();
    bool contains(const Item& item) const;
    Q_INVOKABLE bool containsItem(const Item& item) const { return contains(item); }
    const QList<StashEntry>& entries() const { return _entries; }
    int count() const { return int(_entries.size()); }
    Q_INVOKABLE StashEntry entryAt(int index) const;
    ItemListModel* model() { return &_model; }

    // The encoded text of the current entries, exactly as stored.
    QString encode() const;
    // The entries of a stored text; throws on anything that is not a JSON array of
    // valid entries.
    static QList<StashEntry> decode(const QString& text);

    // QML entry points; the returned task resolves when the write is done and never
    // rejects (a failed write has already changed the list in memory).
    Q_INVOKABLE QCoro::QmlTask addTask(const Item& item);
    Q_INVOKABLE QCoro::QmlTask removeTask(const Item& item);
    Q_INVOKABLE QCoro::QmlTask clearTask();

    const QList<Item>& feedItems() const override { return _feedItems; }
    bool feedHasMore() const override { return false; }
    QCoro::Task<void> feedLoadMore() override;

private:
    void _replace(QList<StashEntry> entries);
    QCoro::Task<void> _save();

    QList<StashEntry> _entries;
    // The stored text that did not load, until it has been kept aside.
    std::optional<QString> _unreadable;
    QList<Item> _feedItems;
    ItemListModel _model;
};
