#include "state/push_file.h"

#include "util/worker_task.h"

#include <QBuffer>
#include <QFile>
#include <functional>

namespace {

// Runs `work` off the UI thread; whatever goes wrong there ends as a failed read.
QCoro::Task<PushFile> offThread(std::function<PushFile()> work)
{
    try {
        co_return co_await onWorkerThread(std::move(work));
    } catch (...) {
        co_return PushFile{};
    }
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
