#pragma once

#include <QCoroTask>
#include <chrono>

class QNetworkReply;

namespace Async {

// Waits until `reply` has finished, at most `limit` (a negative limit waits for
// good). Past the limit the reply is aborted and the result is false; true when it
// finished in time (or is gone or finished already).
//
// In place of qCoro(reply).waitForFinished(limit): that one resumes the waiting
// coroutine from its timer while the reply's own "finished" may already be queued
// for it, and that queued call then runs on the waiter after it has gone (a crash
// whenever a reply ends at its deadline). Here the deadline only aborts the reply,
// and the one resumption is always the reply's "finished".
QCoro::Task<bool> finishedWithin(QNetworkReply* reply, std::chrono::milliseconds limit);

} // namespace Async
