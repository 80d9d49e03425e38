#pragma once

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QLoggingCategory>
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

} // namespace Async
