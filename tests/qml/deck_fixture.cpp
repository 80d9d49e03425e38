/*
 * Gives QML tests a deck controller whose service is a ScriptedApi, so the test decides what the
 * controller will be told. reset() builds the pair and swaps it in, supplyRandom(), failRandom()
 * and setTotal() script the service's answers, and setHold() with releaseAll() decide when those
 * answers arrive.
 */
#include "deck_fixture.h"

#include "api/api_exception.h"
#include "root/app_scope.h"
#include "scripted_api.h"
#include "state/deck_controller.h"

DeckFixture::DeckFixture(QObject* parent) : QObject(parent)
{
    reset();
}

DeckFixture::~DeckFixture()
{
    // The controller goes before the service it was built on.
    delete _deck;
    delete _api;
}

DeckController* DeckFixture::deck() const
{
    return _deck;
}
int DeckFixture::randomCalls() const
{
    return _api ? _api->randomCalls : 0;
}
int DeckFixture::heldCount() const
{
    return _api ? _api->heldCount() : 0;
}

void DeckFixture::reset()
{
    DeckController* oldDeck = _deck;
    ScriptedApi* oldApi = _api;
    _api = new ScriptedApi(this);
    AppScope* scope = AppScope::current();
    _deck = new DeckController(_api, scope ? scope->stash() : nullptr, this);
    // Both pointers are already new here, so a handler that reads deck() gets the replacement.
    emit deckChanged();
    // Views let go of the old controller on deckChanged; delete it once they have.
    if (oldDeck) {
        oldDeck->release();
        oldDeck->deleteLater();
    }
    if (oldApi) oldApi->deleteLater();
}

Item DeckFixture::item(qint64 id) const
{
    return ScriptedApi::makeItem(id);
}

void DeckFixture::showItems(const QVariantList& ids)
{
    for (const QVariant& id : ids)
        _deck->showItem(ScriptedApi::makeItem(id.toLongLong()));
}

void DeckFixture::supplyRandom(const QVariantList& ids)
{
    for (const QVariant& id : ids)
        _api->queueRandom(ScriptedApi::makeItem(id.toLongLong()));
}

void DeckFixture::failRandom(const QString& text)
{
    _api->queueRandomFailure(std::make_exception_ptr(NetworkFailure(text)));
}

void DeckFixture::setTotal(qint64 total)
{
    // This fallback answers only while the list queue is empty.
    _api->onList = [total](int, int) { return ScriptedApi::makePage({}, false, total); };
}

void DeckFixture::setHold(bool hold)
{
    _api->hold = hold;
}
void DeckFixture::releaseAll()
{
    _api->releaseAll();
}

void DeckFixture::start()
{
    // The controller is a parameter because parameters are copied into the coroutine's frame,
    // while captures would go with the temporary lambda.
    [](QPointer<DeckController> deck) -> QCoro::Task<void> {
        try {
            if (deck) co_await deck->start();
        } catch (...) {
        }
    }(_deck);
}
