/*
 * Mirrors the length of an ItemListModel, turning each change of it into an insertion or removal
 * at the end. setRows() swaps the source and its connections, and the source's signals lead to
 * _follow(), which compares the published count with the source's. Items are not copied: data()
 * reads them from the source by row.
 */
#include "models/feed_pages_model.h"

void FeedPagesModel::setRows(ItemListModel* rows)
{
    if (_source == rows) return;
    for (const QMetaObject::Connection& connection : std::as_const(_connections))
        disconnect(connection);
    _connections.clear();
    _source = rows;
    if (_source) {
        // Appends only add pages; anything else (a drop from the stash, a reload) may
        // also have moved items onto the pages that stay.
        _connections = {
            connect(_source, &QAbstractItemModel::rowsInserted, this, [this] { _follow(false); }),
            connect(_source, &QAbstractItemModel::rowsRemoved, this, [this] { _follow(true); }),
            connect(_source, &QAbstractItemModel::modelReset, this, [this] { _follow(true); }),
            connect(_source, &QAbstractItemModel::dataChanged, this, [this] { _follow(true); }),
        };
    }
    emit rowsChanged();
    _follow(true);
}

int FeedPagesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : _rows;
}

QVariant FeedPagesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != ItemRole || !_source)
        return {};
    return QVariant::fromValue(_source->itemAt(index.row()));
}

QHash<int, QByteArray> FeedPagesModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void FeedPagesModel::_follow(bool itemsMoved)
{
    const int before = _rows;
    const int rows = _source ? _source->count() : 0;
    if (rows > _rows) {
        beginInsertRows({}, _rows, rows - 1);
        // The count changes between the begin and end calls, as Qt requires: views must see the
        // old rowCount() until the insertion is announced.
        _rows = rows;
        endInsertRows();
    } else if (rows < _rows) {
        beginRemoveRows({}, rows, _rows - 1);
        _rows = rows;
        endRemoveRows();
    }
    // Pages present both before and after. Going from 5 rows to 3 removes pages 3 and 4, then
    // reports 0 to 2 as changed.
    const int kept = std::min(before, rows);
    if (itemsMoved && kept > 0) emit dataChanged(index(0), index(kept - 1), {ItemRole});
    if (rows != before) emit countChanged();
}
