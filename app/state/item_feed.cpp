#include "state/item_feed.h"

#include "util/async.h"
#include "util/logging.h"

ItemFeed::ItemFeed(QObject* parent) : Observable(parent)
{
    connect(&_model, &ItemListModel::countChanged, this, [this] {
        if (!isReleased()) emit countChanged();
    });
    // Qt's views (and the model checker) page the model themselves.
    _model.setPaging([this] { return hasMore(); }, [this] { _startLoadingMore(); });
}

QCoro::QmlTask ItemFeed::loadMore()
{
    return Async::toQml(loadMoreTask(), lcState, "loading more of a feed");
}

void ItemFeed::_startLoadingMore()
{
    // Not waited for: a failure is recorded by the feed itself.
    Async::detach(loadMoreTask(), lcState, "loading more of a feed");
}

void ItemFeed::loadMoreNear(int row)
{
    if (row >= count() - rowsAhead && hasMore()) _startLoadingMore();
}
