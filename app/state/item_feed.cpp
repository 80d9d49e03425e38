#include "state/item_feed.h"

#include "util/async.h"
#include "util/logging.h"

ItemFeed::ItemFeed(QObject* parent) : Observable(parent)
{
    connect(&_model, &ItemListModel::countChanged, this, [this] {
        if (!isReleased()) emit feedCountChanged();
    });
    _model.setPaging([this] { return feedHasMore(); }, [this] { requestMore(); });
}

void ItemFeed::requestMore()
{
    // Not waited for: a failure is recorded by the feed itself.
    Async::detach(feedLoadMore(), lcState, "loading more of a feed");
}
