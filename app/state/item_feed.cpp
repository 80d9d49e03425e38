#include "state/item_feed.h"

#include <QPointer>

Item ItemFeed::feedItemAt(int index) const
{
    const auto& items = feedItems();
    return index >= 0 && index < items.size() ? items.at(index) : Item();
}

void ItemFeed::requestMore()
{
    // Not waited for: a failure is recorded by the feed itself.
    [](QPointer<ItemFeed> self) -> QCoro::Task<void> {
        try {
            if (self) co_await self->feedLoadMore();
        } catch (...) {
        }
    }(this);
}
