#pragma once

#include "models/item_list_model.h"
#include "records/item.h"
#include "state/observable.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// A growing list of items that the grids and the item screen page through without
// knowing where it comes from: the log controller and the stash store offer it. Its
// rows live in `model` and nowhere else; a view near the model's end asks it for more.
class ItemFeed : public Observable {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Abstract")
    Q_PROPERTY(ItemListModel* model READ model CONSTANT)
    Q_PROPERTY(int feedCount READ feedCount NOTIFY feedCountChanged)
    Q_PROPERTY(bool feedHasMore READ feedHasMore NOTIFY feedHasMoreChanged)

public:
    explicit ItemFeed(QObject* parent = nullptr);

    ItemListModel* model() { return &_model; }
    const ItemListModel* model() const { return &_model; }
    QList<Item> feedItems() const { return _model.items(); }
    int feedCount() const { return _model.count(); }
    Q_INVOKABLE Item feedItemAt(int index) const { return _model.itemAt(index); }

    virtual bool feedHasMore() const = 0;
    virtual QCoro::Task<void> feedLoadMore() = 0;
    // Starts feedLoadMore without waiting; failures stay in the feed.
    Q_INVOKABLE void requestMore();

signals:
    void feedCountChanged();
    void feedHasMoreChanged();

protected:
    ItemListModel _model;
};
