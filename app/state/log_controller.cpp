#include "state/log_controller.h"

#include "api/quib_api.h"

// Stub: filled in by the app-state work.
LogController::LogController(QuibApi* api, QObject* parent) : ItemFeed(parent), _api(api) {}
QCoro::Task<void> LogController::loadMore() { co_return; }
QCoro::Task<void> LogController::refresh() { co_return; }
void LogController::loadMoreLater() {}
void LogController::refreshLater() {}
QCoro::Task<void> LogController::feedLoadMore() { return loadMore(); }
