#include "screens/push_file.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace {

// Runs `work` on the global thread pool; the coroutine resumes on the caller's thread.
QCoro::Task<PushFile> offThread(std::function<PushFile()> work)
{
    auto promise = std::make_shared<QPromise<PushFile>>();
    QFuture<PushFile> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        PushFile result;
        try {
            result = work();
        } catch (...) {
            result = PushFile{};
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    co_return co_await future;
}

PushFile limited(QByteArray bytes, qint64 limit)
{
    if (bytes.size() > limit) return {PushFile::Status::tooBig, {}};
    return {PushFile::Status::ok, std::move(bytes)};
}

} // namespace

QCoro::Task<PushFile> readPushFile(QString path, qint64 limit)
{
    // The work is named before the wait: g++ 12 mishandles a lambda temporary
    // inside a co_await expression.
    std::function<PushFile()> work = [path, limit] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return PushFile{};
        // A regular file says its size up front; anything else is found out by reading.
        if (!file.isSequential() && file.size() > limit)
            return PushFile{PushFile::Status::tooBig, {}};
        QByteArray bytes = file.read(limit + 1);
        if (file.error() != QFileDevice::NoError) return PushFile{};
        return limited(std::move(bytes), limit);
    };
    co_return co_await offThread(std::move(work));
}

QCoro::Task<PushFile> encodePushPng(QImage image, qint64 limit)
{
    std::function<PushFile()> work = [image, limit] {
        if (image.isNull()) return PushFile{};
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return PushFile{};
        return limited(std::move(bytes), limit);
    };
    co_return co_await offThread(std::move(work));
}
