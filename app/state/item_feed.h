#pragma once

#include "models/item_list_model.h"
#include "records/item.h"
#include "state/observable.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// A growing list of items that the grids and the item screen page through without
// knowing where it comes from: the log controller and the stash store offer it. Its
// rows live in `model` and nowhere else; a view near the end asks for the next page
// with loadMore() (a grid, which knows its pixels) or loadMoreNear() (the pager,
// which knows its row).
class ItemFeed : public Observable {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Abstract")
    Q_PROPERTY(ItemListModel* model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)

public:
    // How close to the last loaded row the pager may come before the next page is
    // asked for: with three rows to go it usually lands before the user gets there.
    static constexpr int rowsAhead = 3;

    explicit ItemFeed(QObject* parent = nullptr);

    ItemListModel* model() { return &_model; }
    const ItemListModel* model() const { return &_model; }
    QList<Item> items() const { return _model.items(); }
    int count() const { return _model.count(); }
    Q_INVOKABLE Item itemAt(int index) const { return _model.itemAt(index); }

    // Whether a next page may follow.
    virtual bool hasMore() const = 0;
    // Loads the next page; turned away while one is loading or after the last one.
    virtual QCoro::Task<void> loadMoreTask() = 0;
    // For QML: loadMoreTask(), which never rejects; a failure stays in the feed.
    Q_INVOKABLE QCoro::QmlTask loadMore();
    // Starts loading the next page once `row` is among the last `rowsAhead` rows loaded.
    Q_INVOKABLE void loadMoreNear(int row);

signals:
    void countChanged();
    void hasMoreChanged();

protected:
    ItemListModel _model;

private:
    void _startLoadingMore();
};
