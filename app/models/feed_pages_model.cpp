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
    Q_UNUSED(role);
    return index.isValid() && index.row() < _rows ? QVariant(index.row()) : QVariant();
}

void FeedPagesModel::_follow()
{
    const int rows = _feed ? _feed->feedCount() : 0;
    if (rows > _rows) {
        beginInsertRows({}, _rows, rows - 1);
        _rows = rows;
        endInsertRows();
    } else if (rows < _rows) {
        beginRemoveRows({}, rows, _rows - 1);
        _rows = rows;
        endRemoveRows();
    }
    ++_revision;
    emit revisionChanged();
    emit countChanged();
}
