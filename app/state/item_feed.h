#pragma once

#include "records/item.h"
#include "state/observable.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// A growing list of items that the item screen pages through without knowing
// where it comes from: the log controller and the stash store offer it.
// changed() fires whenever the items or the more-pages flag change.
class ItemFeed : public Observable {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Abstract")
    Q_PROPERTY(int feedCount READ feedCount NOTIFY changed)
    Q_PROPERTY(bool feedHasMore READ feedHasMore NOTIFY changed)

public:
    using Observable::Observable;

    virtual const QList<Item>& feedItems() const = 0;
    virtual bool feedHasMore() const = 0;
    virtual QCoro::Task<void> feedLoadMore() = 0;

    int feedCount() const { return int(feedItems().size()); }
    Q_INVOKABLE Item feedItemAt(int index) const;
    // Starts feedLoadMore for QML without waiting; failures stay in the feed.
    Q_INVOKABLE void requestMore();
};
