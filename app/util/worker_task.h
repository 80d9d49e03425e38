#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What the worker hands back: its value, or what it threw.
template <typename T> struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Runs `work` on `pool` (the global thread pool when none is given); the awaiting
// coroutine resumes on its own thread, with the value or the exception of the work. The work must own
// everything it touches (capture values, never `this`): the object that started
// it may be gone by the time it ends, and the awaiting coroutine is the one to
// find that out.
template <typename T>
QCoro::Task<T> onWorkerThread(std::function<T()> work, QThreadPool* pool = nullptr)
{
    auto promise = std::make_shared<QPromise<WorkerOutcome<T>>>();
    QFuture<WorkerOutcome<T>> future = promise->future();
    promise->start();
    (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work)] {
        WorkerOutcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    WorkerOutcome<T> outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
