#include "state/deck_controller.h"

#include "api/quib_api.h"

// Stub: filled in by the app-state work.
DeckController::DeckController(QuibApi* api, QObject* parent) : Observable(parent), _api(api) {}
std::optional<Item> DeckController::current() const
{
    if (_cards.isEmpty())
        return std::nullopt;
    return _cards.first();
}
QCoro::Task<void> DeckController::start() { co_return; }
QCoro::Task<void> DeckController::fill() { co_return; }
QCoro::Task<void> DeckController::retry() { co_return; }
void DeckController::setMode(DeckMode) {}
void DeckController::advance() {}
void DeckController::showItem(const Item&) {}
void DeckController::retryLater() {}
QString DeckController::modeLabel() const
{
    return _mode == DeckMode::random ? QStringLiteral("RANDOM") : QStringLiteral("NEWEST");
}
Item DeckController::currentOrInvalid() const { return _cards.isEmpty() ? Item() : _cards.first(); }
Item DeckController::second() const { return _cards.size() > 1 ? _cards.at(1) : Item(); }
QCoro::Task<void> DeckController::_loadTotal() { co_return; }
QCoro::Task<DeckController::Batch> DeckController::_fetch(DeckMode) { co_return Batch{}; }
void DeckController::_remember(qint64) {}
