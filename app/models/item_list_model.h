#pragma once

#include "records/stash_entry.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The rows of a feed (the log, the stash) for the grids and the item screen; the one
// place those rows are kept. The log only appends, so a grid with thousands of tiles
// sees row insertions, never a rebuild. A feed that pages gives the model its paging,
// so Qt's own views (and the model checker) page it through fetchMore().
// Roles: item (Item), copiedAt (QDateTime; stash only).
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a feed")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, CopiedAtRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int count() const { return int(_rows.size()); }
    const QList<StashEntry>& rows() const { return _rows; }
    QList<Item> items() const;
    Q_INVOKABLE Item itemAt(int row) const;

    void append(const QList<StashEntry>& rows);
    void reset(const QList<StashEntry>& rows);
    // How the feed pages: whether there is more, and how to ask for it.
    void setPaging(std::function<bool()> hasMore, std::function<void()> fetch);

signals:
    void countChanged();

private:
    QList<StashEntry> _rows;
    std::function<bool()> _hasMore;
    std::function<void()> _fetch;
};
