#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ItemFeed;

// One row per item of a feed, for the item screen's pager. When the feed grows or
// shrinks only rows at the end are added or removed, so the pager keeps its pages and
// its position; the rows that stay are told their item may have changed.
// Role: item (Item).
class FeedPagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemFeed* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    ItemFeed* feed() const { return _feed; }
    void setFeed(ItemFeed* feed);
    int count() const { return _rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void feedChanged();
    void countChanged();

private:
    void _follow();

    QPointer<ItemFeed> _feed;
    QMetaObject::Connection _connection;
    int _rows = 0;
};
