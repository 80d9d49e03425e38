#pragma once

#include "records/item.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

// The items of a feed as a list model for the grids. The log only appends, so a
// grid with thousands of tiles sees row insertions, never a rebuild.
// Roles: item (Item), itemId (QString), imageUrl, copiedAt (QDateTime; stash only).
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a feed")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, ItemIdRole, ImageUrlRole, CopiedAtRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE Item itemAt(int row) const;
    void append(const QList<Item>& items);
    void reset(const QList<Item>& items, const QList<QDateTime>& copiedAt = {});

signals:
    void countChanged();

private:
    QList<Item> _items;
    QList<QDateTime> _copiedAt;
};
