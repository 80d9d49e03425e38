#include "state/push_file.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {

PushFile limited(QByteArray bytes, qint64 limit)
{
    if (bytes.size() > limit) return {PushFile::Status::tooBig, {}};
    return {PushFile::Status::ok, std::move(bytes)};
}

} // namespace

QCoro::Task<PushFile> readPushFile(QString path, qint64 limit)
{
    // The work is named before the wait: g++ 12 mishandles a lambda temporary
    // inside a co_await expression. It throws nothing: every failure is a failed read.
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
    co_return co_await QtConcurrent::run(std::move(work));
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
    co_return co_await QtConcurrent::run(std::move(work));
}
