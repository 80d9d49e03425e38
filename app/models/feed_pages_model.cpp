#include "models/feed_pages_model.h"

#include "state/item_feed.h"

void FeedPagesModel::setFeed(ItemFeed* feed)
{
    if (_feed == feed) return;
    disconnect(_connection);
    _feed = feed;
    if (_feed) _connection = connect(_feed, &ItemFeed::changed, this, &FeedPagesModel::_follow);
    emit feedChanged();
    _follow();
}

int FeedPagesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : _rows;
}

QVariant FeedPagesModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        role != ItemRole || !_feed)
        return {};
    return QVariant::fromValue(_feed->itemAt(index.row()));
}

QHash<int, QByteArray> FeedPagesModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

void FeedPagesModel::_follow()
{
    const int before = _rows;
    const int rows = _feed ? _feed->count() : 0;
    if (rows > _rows) {
        beginInsertRows({}, _rows, rows - 1);
        _rows = rows;
        endInsertRows();
    } else if (rows < _rows) {
        beginRemoveRows({}, rows, _rows - 1);
        _rows = rows;
        endRemoveRows();
    }
    // The rows that stayed may now stand for other items (a drop from the stash).
    const int kept = std::min(before, rows);
    if (kept > 0) emit dataChanged(index(0), index(kept - 1), {ItemRole});
    if (rows != before) emit countChanged();
}
