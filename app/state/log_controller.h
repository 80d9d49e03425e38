#pragma once

#include "state/item_feed.h"
#include "models/item_list_model.h"

#include <QSet>
#include <optional>

class QuibApi;

// The service's whole log, newest first, fetched 30 at a time as the user scrolls.
class LogController : public ItemFeed {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(ItemListModel* model READ model CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY changed)
    Q_PROPERTY(qint64 total READ totalOrZero NOTIFY changed)

public:
    static constexpr int pageSize = 30;

    explicit LogController(QuibApi* api, QObject* parent = nullptr);

    QCoro::Task<void> loadMore();
    QCoro::Task<void> refresh();
    // QML entry points: start without waiting; failures stay in `error`.
    Q_INVOKABLE void loadMoreLater();
    Q_INVOKABLE void refreshLater();

    const QList<Item>& items() const { return _items; }
    bool isEmpty() const { return _items.isEmpty(); }
    bool hasMore() const { return _hasMore; }
    bool loading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    bool hasError() const { return _error.has_value(); }
    std::optional<qint64> total() const { return _total; }
    bool hasTotal() const { return _total.has_value(); }
    qint64 totalOrZero() const { return _total.value_or(0); }
    ItemListModel* model() { return &_model; }

    const QList<Item>& feedItems() const override { return _items; }
    bool feedHasMore() const override { return _hasMore; }
    QCoro::Task<void> feedLoadMore() override;

private:
    QuibApi* _api;
    QList<Item> _items;
    QSet<qint64> _ids; // of _items
    int _page = 1;
    bool _hasMore = true;
    bool _loading = false;
    std::optional<QString> _error;
    std::optional<qint64> _total;
    // Bumped by refresh; a page request remembers it to recognise a stale reply.
    quint64 _generation = 0;
    ItemListModel _model;
};
