#include "state/log_controller.h"

#include "api/api_exception.h"
#include "api/quib_api.h"
#include "records/failure.h"
#include "state/user_failure.h"
#include "util/async.h"
#include "util/logging.h"

#include <QPointer>

LogController::LogController(QuibApi* api, QObject* parent) : ItemFeed(parent), _api(api) {}

void LogController::announceProperties()
{
    announce(_announced.isEmpty, isEmpty(), &LogController::isEmptyChanged);
    announce(_announced.hasMore, _hasMore, &LogController::hasMoreChanged);
    announce(_announced.loading, _loading, &LogController::loadingChanged);
    announce(_announced.hasError, hasError(), &LogController::hasErrorChanged);
    announce(_announced.hasTotal, hasTotal(), &LogController::hasTotalChanged);
    announce(_announced.total, totalOrZero(), &LogController::totalChanged);
}

QString LogController::errorMessage() const
{
    return _error ? userFailureText({}, FailureShownOn::log, ServiceConfig()) : QString();
}

QCoro::Task<void> LogController::loadMoreTask()
{
    if (_loading || !_hasMore) co_return;
    QPointer<LogController> self(this);
    QPointer<QuibApi> api(_api);
    const quint64 generation = _generation;
    _loading = true;
    _error.reset();
    notify();

    std::optional<ItemPage> page;
    std::exception_ptr failure;
    try {
        if (!api) throw NetworkFailure(QStringLiteral("no service client"));
        page = co_await api->list(_page, pageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    // A refresh that ran meanwhile has started a new log and asked for its own first
    // page; this reply belongs to the old log and must not land in the new one.
    if (!self || self->isReleased() || _generation != generation) co_return;

    if (failure) {
        // Items, page, more-flag and total stay, so the retry asks for the same page.
        _error = failureText(failure);
    } else {
        // The ids held are a set beside the rows: each page costs its own length,
        // however long the log has grown.
        QList<StashEntry> rows;
        for (const Item& item : page->items) {
            if (_ids.contains(item.id())) continue;
            _ids.insert(item.id());
            rows.append(StashEntry(item));
        }
        _model.append(rows);
        _hasMore = page->hasMore && !page->items.isEmpty();
        ++_page;
        if (page->total) _total = page->total;
    }
    _loading = false;
    notify();
}

QCoro::Task<void> LogController::refreshTask()
{
    _ids.clear();
    _model.reset({});
    _page = 1;
    _hasMore = true;
    _error.reset();
    notify();
    // A page still on its way is abandoned (its reply is dropped when it comes), so
    // the refreshed log asks for its own first page now instead of being turned away.
    ++_generation;
    _loading = false;
    co_await loadMoreTask();
}

QCoro::QmlTask LogController::refresh()
{
    return Async::toQml(refreshTask(), lcState, "refreshing the log");
}
