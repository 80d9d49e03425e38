#include "state/deck_controller.h"

#include "api/api_exception.h"
#include "api/quib_api.h"
#include "platform/platform.h"
#include "records/failure.h"
#include "state/stash_store.h"
#include "state/user_failure.h"
#include "util/async.h"
#include "util/logging.h"
#include "util/startup_trace.h"

#include <QPointer>

DeckController::DeckController(QuibApi* api, StashStore* stash, QObject* parent)
    : Observable(parent), _api(api), _stash(stash)
{
    // Which card came up, for timing a swipe to the next card's picture.
    connect(this, &DeckController::currentChanged, this, [this] {
        if (const auto card = current())
            StartupTrace::event(QStringLiteral("card:") + card->imageUrl());
    });
}

void DeckController::announceProperties()
{
    const auto idAt = [this](qsizetype at) -> std::optional<qint64> {
        if (at >= _cards.size()) return std::nullopt;
        return _cards.at(at).id();
    };
    announce(_announced.mode, _mode, &DeckController::modeChanged);
    // The card behind first: a screen that rebuilds for a new top card finds the
    // card behind it already up to date.
    // The counts before the cards, so that a screen rebuilding for a new top card
    // reads them up to date.
    announce(_announced.hasCurrent, hasCurrent(), &DeckController::hasCurrentChanged);
    announce(_announced.cardCount, cardCount(), &DeckController::cardCountChanged);
    announce(_announced.second, idAt(1), &DeckController::secondChanged);
    announce(_announced.current, idAt(0), &DeckController::currentChanged);
    announce(_announced.hasTotal, hasTotal(), &DeckController::hasTotalChanged);
    announce(_announced.total, totalOrZero(), &DeckController::totalChanged);
    announce(_announced.loading, _loading, &DeckController::loadingChanged);
    announce(_announced.hasError, hasError(), &DeckController::hasErrorChanged);
    announce(_announced.error, _errorMessage, &DeckController::errorChanged);
}

void DeckController::_setError(std::optional<QString> error, QString message)
{
    _error = std::move(error);
    _errorMessage = std::move(message);
}

std::optional<Item> DeckController::current() const
{
    if (_cards.isEmpty()) return std::nullopt;
    return _cards.first();
}

QCoro::Task<void> DeckController::start()
{
    // The total is a nicety shown beside the card's id; the cards do not wait for it.
    Async::detach(_loadTotal(), lcState, "reading the total");
    co_await fill();
}

QCoro::Task<void> DeckController::_loadTotal()
{
    QPointer<DeckController> self(this);
    QPointer<QuibApi> api(_api);
    if (!api) co_return;
    try {
        const ItemPage page = co_await api->list(1, 1);
        if (!self || self->isReleased()) co_return;
        _total = page.total;
        notify();
    } catch (...) {
        // Without a total the deck simply shows none; this is not a refill failure.
        qCDebug(lcState).noquote()
            << "no total for the deck:" << failureText(std::current_exception());
    }
}

QCoro::Task<void> DeckController::fill()
{
    if (_loading) co_return; // the running refill re-reads the queue before every batch
    QPointer<DeckController> self(this);
    _loading = true;
    notify();

    int fruitless = 0;
    while (_cards.size() < queueTarget && !_exhausted) {
        const DeckMode mode = _mode;
        const quint64 run = _modeRun;
        Batch batch;
        std::exception_ptr failure;
        try {
            batch = co_await _fetch(mode);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || self->isReleased()) co_return;
        if (_modeRun != run) {
            // setMode started over while this batch was on its way: whatever it
            // brought (items or a failure) belongs to the old order.
            fruitless = 0;
            continue;
        }
        if (failure) {
            _setError(failureText(failure),
                      userFailureText(failure, FailureShownOn::deck,
                                      _api ? _api->service() : ServiceConfig()));
            break;
        }
        if (mode == DeckMode::Newest) {
            ++_page;
            if (!_total) _total = batch.total;
            if (!batch.hasMore) _exhausted = true;
        }
        if (batch.items.isEmpty()) break;
        int added = 0;
        for (const Item& item : batch.items) {
            if (!_cards.contains(item)) {
                _cards.append(item);
                ++added;
            }
        }
        notify();
        if (mode == DeckMode::Random) {
            fruitless = added ? 0 : fruitless + 1;
            if (fruitless >= fruitlessBatchLimit)
                break; // the service keeps answering with cards already queued
        }
    }

    _loading = false;
    notify();
}

QCoro::Task<DeckController::Batch> DeckController::_fetch(Mode mode)
{
    QPointer<DeckController> self(this);
    QPointer<QuibApi> api(_api);
    if (!api) throw NetworkFailure(QStringLiteral("no service client"));
    if (mode == DeckMode::Newest) {
        const ItemPage page = co_await api->list(_page, newestPageSize);
        co_return Batch{page.items, page.hasMore, page.total};
    }
    for (int attempt = 0; attempt < randomAttempts; ++attempt) {
        const Item item = co_await api->random();
        if (!self || !api) co_return Batch{};
        if (!_recentIds.contains(item.id()) && !_cards.contains(item))
            co_return Batch{{item}, true, std::nullopt};
    }
    // The service keeps offering what was just seen; take the next one as it comes.
    const Item item = co_await api->random();
    co_return Batch{{item}, true, std::nullopt};
}

void DeckController::advance()
{
    if (!_cards.isEmpty()) _remember(_cards.takeFirst().id());
    notify();
    _startFilling();
}

void DeckController::keep()
{
    if (!_cards.isEmpty()) {
        if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
        // The stash holds the card at once; the write goes on behind, and a failed
        // one leaves the card in the stash in memory, which is what the user sees.
        if (_stash) Async::detach(_stash->addTask(_cards.first()), lcState, "stashing a kept card");
    }
    advance();
}

void DeckController::skip()
{
    advance();
}

void DeckController::_remember(qint64 id)
{
    _recentIds.append(id);
    while (_recentIds.size() > recentMemory)
        _recentIds.removeFirst();
}

void DeckController::showItem(const Item& item)
{
    _cards.removeAll(item);
    _cards.prepend(item);
    _setError(std::nullopt);
    notify();
}

QCoro::Task<void> DeckController::retryTask()
{
    _setError(std::nullopt);
    notify();
    co_await fill();
}

void DeckController::setMode(DeckMode mode)
{
    if (mode == _mode || (mode != Mode::Random && mode != Mode::Newest)) return;
    _mode = mode;
    ++_modeRun;
    _cards.clear();
    _page = 1;
    _exhausted = false;
    _setError(std::nullopt);
    notify();
    _startFilling();
}

QCoro::QmlTask DeckController::retry()
{
    return Async::toQml(retryTask(), lcState, "retrying the deck");
}

void DeckController::_startFilling()
{
    Async::detach(fill(), lcState, "refilling the deck");
}

Item DeckController::currentOrInvalid() const
{
    return _cards.isEmpty() ? Item() : _cards.first();
}

Item DeckController::second() const
{
    return _cards.size() > 1 ? _cards.at(1) : Item();
}
