#include "state/stash_store.h"

// Stub: filled in by the app-state work.
StashEntry::StashEntry(Item item, Iso8601::DateTime copiedAt)
    : _item(std::move(item)), _copiedAt(std::move(copiedAt))
{
}
QJsonObject StashEntry::toJson() const { return {}; }
StashEntry StashEntry::fromJson(const QJsonObject&) { return {}; }

StashStore::StashStore(QObject* parent) : ItemFeed(parent) {}
QCoro::Task<void> StashStore::load() { co_return; }
QCoro::Task<void> StashStore::add(Item) { co_return; }
QCoro::Task<void> StashStore::remove(Item) { co_return; }
QCoro::Task<void> StashStore::clear() { co_return; }
bool StashStore::contains(const Item&) const { return false; }
StashEntry StashStore::entryAt(int index) const
{
    return index >= 0 && index < _entries.size() ? _entries.at(index) : StashEntry();
}
QString StashStore::encode() const { return QStringLiteral("[]"); }
QCoro::QmlTask StashStore::addTask(const Item& item) { return add(item); }
QCoro::QmlTask StashStore::removeTask(const Item& item) { return remove(item); }
QCoro::QmlTask StashStore::clearTask() { return clear(); }
QCoro::Task<void> StashStore::feedLoadMore() { co_return; }
void StashStore::_replace(QList<StashEntry>) {}
QCoro::Task<void> StashStore::_save() { co_return; }
