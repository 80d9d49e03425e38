#include "models/item_list_model.h"

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size()) return {};
    const Item& item = _items.at(index.row());
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case ItemIdRole:
        return item.idText();
    case ImageUrlRole:
        return item.imageUrl();
    case CopiedAtRole:
        return index.row() < _copiedAt.size() ? QVariant(_copiedAt.at(index.row())) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{ItemRole, "item"},
            {ItemIdRole, "itemId"},
            {ImageUrlRole, "imageUrl"},
            {CopiedAtRole, "copiedAt"}};
}

Item ItemListModel::itemAt(int row) const
{
    return row >= 0 && row < _items.size() ? _items.at(row) : Item();
}

void ItemListModel::append(const QList<Item>& items)
{
    if (items.isEmpty()) return;
    const int first = int(_items.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    _items.append(items);
    endInsertRows();
    emit countChanged();
}

void ItemListModel::reset(const QList<Item>& items, const QList<QDateTime>& copiedAt)
{
    beginResetModel();
    _items = items;
    _copiedAt = copiedAt;
    endResetModel();
    emit countChanged();
}
