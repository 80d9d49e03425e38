/*
 * Stands in for the service in push tests, with no network: a push notes what it was sent, then
 * takes its result from a queue of callables. Both kinds of push go through _answer, which picks
 * the callable, waits if told to, and only then runs it. A scripted failure is thrown at that last
 * step and reaches the caller through the co_awaits.
 */
#include "scripted_push_api.h"

#include "api/api_exception.h"

#include <QCoroSignal>
#include <QPointer>

ScriptedPushApi::ScriptedPushApi(QObject* parent)
    : QuibApi(QStringLiteral("https://quib.test"), parent)
{
}

QCoro::Task<std::optional<Item>> ScriptedPushApi::submit(QString url)
{
    submitted.append(url);
    std::optional<Item> answer = co_await _answer();
    co_return answer;
}

QCoro::Task<std::optional<Item>> ScriptedPushApi::upload(QByteArray bytes)
{
    uploadedSizes.append(bytes.size());
    lastUpload = bytes;
    std::optional<Item> answer = co_await _answer();
    co_return answer;
}

QCoro::Task<std::optional<Item>> ScriptedPushApi::_answer()
{
    // Taken before the wait, so an outcome queued while this push is held goes to a later one.
    Outcome outcome = outcomes.isEmpty() ? answerNothing() : outcomes.takeFirst();
    if (hold) {
        QPointer<ScriptedPushApi> self(this);
        // One release() wakes every push waiting here; clearing hold alone wakes none.
        co_await qCoro(this, &ScriptedPushApi::released);
        if (!self) throw NetworkFailure(QStringLiteral("client gone"));
    }
    // Called on its own line: g++ 12 mishandles an exception thrown from the
    // operand of co_return.
    std::optional<Item> answer = outcome();
    co_return answer;
}

ScriptedPushApi::Outcome ScriptedPushApi::answerItem(qint64 id)
{
    return [id] {
        return std::optional<Item>(Item(id, QStringLiteral("https://img.test/%1.gif").arg(id),
                                        QStringLiteral("https://img.test/%1.gif").arg(id),
                                        QStringLiteral("https://quib.test/i/%1").arg(id),
                                        QStringLiteral("![LGTM](https://img.test/%1.gif)").arg(id),
                                        std::nullopt));
    };
}

ScriptedPushApi::Outcome ScriptedPushApi::answerNothing()
{
    return [] { return std::optional<Item>(); };
}

ScriptedPushApi::Outcome ScriptedPushApi::refuse(int status, const QString& message)
{
    // Captured by copy, since the callable runs after refuse has returned.
    return [status, message]() -> std::optional<Item> { throw ApiException(status, message); };
}

ScriptedPushApi::Outcome ScriptedPushApi::unreachable()
{
    return
        []() -> std::optional<Item> { throw NetworkFailure(QStringLiteral("Connection refused")); };
}
