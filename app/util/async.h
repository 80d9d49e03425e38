#pragma once

#include <QCoroQmlTask>
#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>

// The two ways a task leaves the coroutine world. Failures a user must see are turned
// into state by the task itself; what reaches these helpers is unexpected, so it is
// written once to the area's log and goes no further (an exception escaping into the
// event loop would end the program; one swallowed without a trace is a bug nobody
// finds).
namespace Async {

using Category = const QLoggingCategory& (*)();

namespace detail {
inline auto logFailure(Category category, const char* what)
{
    return [category, what](const std::exception& error) {
        qCWarning(category).noquote() << what << "failed:" << QString::fromUtf8(error.what());
    };
}
} // namespace detail

// Starts `task` without waiting for it. The task keeps itself alive until it ends.
template <typename T> void detach(QCoro::Task<T>&& task, Category category, const char* what)
{
    task.then([](auto&&...) {}, detail::logFailure(category, what));
}

// Hands the task's result to QML (`.then(result => ...)` there). A failure is logged
// and resolves the QML side with the type's default value (false, nothing).
template <typename T>
QCoro::QmlTask toQml(QCoro::Task<T>&& task, Category category, const char* what)
{
    if constexpr (std::is_void_v<T>)
        return task.then([] {}, detail::logFailure(category, what));
    else
        return task.then([](T value) { return value; }, detail::logFailure(category, what));
}

// The future's result, always handed over from the event loop: awaiting a
// QFuture directly resumes at once when the work is already done (see onWorker).
template <typename T> QCoro::Task<T> afterLoop(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    // A finished future's watcher still reports it by a posted event.
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    if constexpr (std::is_void_v<T>)
        future.waitForFinished(); // rethrows the work's failure
    else
        co_return future.result();
}

// Runs `work` on `pool` and resumes the awaiting coroutine from the event loop,
// never within the call that started it. Awaiting a QFuture directly resumes at
// once when the work is already done, which a fast worker sometimes is: the
// coroutine's signals then fire inside the setter that started it, whose caller
// is not ready for them (it may even be deleted by one of them). A failure in
// `work` is rethrown here.
template <typename Work>
auto onWorker(QThreadPool* pool, Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    co_return co_await afterLoop(QtConcurrent::run(pool, std::move(work)));
}

} // namespace Async
