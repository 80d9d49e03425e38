/*
 * Plays the service from answers queued by the test. The list, random and item calls log
 * themselves, pass through _wait(), and then take the head of their queue, a fallback function's
 * result, or a NetworkFailure. While hold is set, _wait() parks a call under a ticket until a
 * release method marks that ticket and emits _letGo, then runs the event loop through settle() so
 * the answer takes effect.
 */
#include "scripted_api.h"

#include "api/api_exception.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>

namespace {
const QString testBase = QStringLiteral("https://quib.test");

template <typename T>
T take(QList<ScriptedApi::Answer<T>>& queue, const std::function<T()>& fallback)
{
    if (!queue.isEmpty()) {
        // Removed from the queue before any rethrow, so a queued failure is used up by one call.
        ScriptedApi::Answer<T> answer = queue.takeFirst();
        if (auto* failure = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*failure);
        return std::get<T>(std::move(answer));
    }
    if (fallback) return fallback();
    throw NetworkFailure(QStringLiteral("no scripted reply"));
}
} // namespace

ScriptedApi::ScriptedApi(QObject* parent) : QuibApi(testBase, parent) {}

Item ScriptedApi::makeItem(qint64 id, const QString& url)
{
    const QString n = QString::number(id);
    const QString page = testBase + QStringLiteral("/i/") + n;
    const QString image = testBase + QStringLiteral("/p/") + n;
    // For id 7 this is the image at /p/7 wrapped in a link to the page at /i/7.
    return Item(id, url, image, page, QStringLiteral("[![QUIB](%1)](%2)").arg(image, page),
                std::nullopt);
}

ItemPage ScriptedApi::makePage(const QList<qint64>& ids, bool hasMore, std::optional<qint64> total)
{
    ItemPage page;
    for (qint64 id : ids)
        page.items.append(makeItem(id));
    page.hasMore = hasMore;
    page.total = total;
    return page;
}

QCoro::Task<void> ScriptedApi::_wait()
{
    // Read once on entry, so clearing hold later does not free calls already parked.
    if (hold) {
        const quint64 ticket = _nextTicket++;
        _held.append(ticket);
        QPointer<ScriptedApi> self(this);
        // The signal wakes every parked call, and the ticket tells which may go on. With 4, 5 and
        // 6 held, releaseNext() marks 4; the other two wake, miss their tickets and wait again.
        while (self && !_released.contains(ticket))
            co_await qCoro(this, &ScriptedApi::_letGo);
        if (self) _released.remove(ticket);
    }
}

void ScriptedApi::settle()
{
    // A released call resumes from a queued signal, and what its answer sets off
    // (the next request of a refill, a notification) may take a few more turns.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ScriptedApi::releaseNext()
{
    if (_held.isEmpty()) return;
    _released.insert(_held.takeFirst());
    emit _letGo();
    settle();
}

void ScriptedApi::releaseAll()
{
    // All tickets are marked before the single emit, so each parked call finds its own on waking.
    while (!_held.isEmpty())
        _released.insert(_held.takeFirst());
    emit _letGo();
    settle();
}

QCoro::Task<ItemPage> ScriptedApi::list(int page, int perPage)
{
    calls.append(QStringLiteral("list %1 %2").arg(page).arg(perPage));
    listCalls.append({page, perPage});
    co_await _wait();
    // An unset onList must become an empty function: a lambda around it would count as a fallback
    // and throw std::bad_function_call when called.
    co_return take<ItemPage>(listQueue, onList ? std::function<ItemPage()>([this, page, perPage] {
                                 return onList(page, perPage);
                             })
                                               : std::function<ItemPage()>());
}

QCoro::Task<Item> ScriptedApi::random()
{
    calls.append(QStringLiteral("random"));
    ++randomCalls;
    co_await _wait();
    // The answer is chosen after the wait, so a test can still queue it while the call is held.
    co_return take<Item>(randomQueue, onRandom);
}

QCoro::Task<Item> ScriptedApi::item(qint64 id)
{
    calls.append(QStringLiteral("item %1").arg(id));
    itemCalls.append(id);
    co_await _wait();
    co_return take<Item>(itemQueue, {});
}

QCoro::Task<std::optional<Item>> ScriptedApi::submit(QString url)
{
    calls.append(QStringLiteral("submit ") + url);
    co_await _wait();
    // There is no queue for submissions, so the call fails once let through; the exception travels
    // in the task to whoever awaits it.
    throw NetworkFailure(QStringLiteral("no scripted reply"));
}

QCoro::Task<std::optional<Item>> ScriptedApi::upload(QByteArray bytes)
{
    calls.append(QStringLiteral("upload %1 bytes").arg(bytes.size()));
    co_await _wait();
    throw NetworkFailure(QStringLiteral("no scripted reply"));
}

void ScriptedApi::close()
{
    calls.append(QStringLiteral("close"));
    closed = true;
    // The hook runs with closed already true but before the base class closes.
    if (onClose) onClose();
    QuibApi::close();
}
