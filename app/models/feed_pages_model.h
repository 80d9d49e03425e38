#pragma once

#include "models/item_list_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// One row per item of a feed's rows, for the item screen's pager. When the rows grow
// or shrink only pages at the end are added or removed, so the pager keeps its pages
// and its position; the pages that stay are told their item may have changed.
// Role: item (Item).
class FeedPagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ItemListModel* rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    ItemListModel* rows() const { return _source; }
    void setRows(ItemListModel* rows);
    int count() const { return _rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void rowsChanged();
    void countChanged();

private:
    // Takes the source's new row count; `itemsMoved`: the rows that stay may now
    // stand for other items.
    void _follow(bool itemsMoved);

    QPointer<ItemListModel> _source;
    QList<QMetaObject::Connection> _connections;
    int _rows = 0;
};
