/*
 * Keeps a feed's entries in one list and serves them to views by role. The list changes through
 * append() and reset(), which wrap the change in the model's begin and end calls and emit
 * countChanged afterwards. Paging is left to the two callbacks from setPaging(); without them
 * nothing more is offered.
 */
#include "models/item_list_model.h"

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StashEntry& row = _rows.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(row.item());
    case CopiedAtRole:
        return row.copiedAtTime().isValid() ? QVariant(row.copiedAtTime()) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"}, {CopiedAtRole, "copiedAt"}};
}

bool ItemListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && _hasMore && _hasMore();
}

void ItemListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent) && _fetch) _fetch();
}

QList<Item> ItemListModel::items() const
{
    QList<Item> items;
    items.reserve(_rows.size());
    for (const StashEntry& row : _rows)
        items.append(row.item());
    return items;
}

Item ItemListModel::itemAt(int row) const
{
    // A row out of range gives a default Item, so a caller holding an outdated row number still
    // gets an answer.
    return row >= 0 && row < _rows.size() ? _rows.at(row).item() : Item();
}

void ItemListModel::append(const QList<StashEntry>& rows)
{
    // An empty append would announce a range ending before it starts: with 4 rows, 4 to 3.
    if (rows.isEmpty()) return;
    const int first = int(_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    _rows.append(rows);
    endInsertRows();
    emit countChanged();
}

void ItemListModel::reset(const QList<StashEntry>& rows)
{
    // Compared before the assignment, which would make both sizes equal.
    const bool countChanges = rows.size() != _rows.size();
    beginResetModel();
    _rows = rows;
    endResetModel();
    if (countChanges) emit countChanged();
}

void ItemListModel::setPaging(std::function<bool()> hasMore, std::function<void()> fetch)
{
    _hasMore = std::move(hasMore);
    _fetch = std::move(fetch);
}
