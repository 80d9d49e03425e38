#include "util/reply_wait.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

QCoro::Task<bool> Async::finishedWithin(QNetworkReply* reply, std::chrono::milliseconds limit)
{
    QPointer<QNetworkReply> guarded(reply);
    if (!guarded || guarded->isFinished()) co_return true;
    bool late = false;
    // Lives in this frame: once the wait is over it is gone, and with it the call.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, guarded, [&late, guarded] {
        if (!guarded || guarded->isFinished()) return;
        late = true;
        guarded->abort();
    });
    if (limit.count() >= 0) deadline.start(limit);
    co_await qCoro(guarded.data()).waitForFinished();
    co_return !late;
}
