#include "state/push_file.h"

#include "picture/picture_bytes.h"

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PushFile limited(QByteArray bytes, qint64 limit)
{
    if (bytes.size() > limit) return {PushFile::Status::tooBig, {}};
    return {PushFile::Status::ok, std::move(bytes)};
}

// Reads a regular file only. A named pipe, a device or a socket would block the
// read (a pipe's open waits for a writer that may never come) or never end; the
// path is opened without blocking and checked on the open descriptor, so it cannot
// be swapped for such a thing between a check and the read.
PushFile readRegularFile(const QString& path, qint64 limit, std::chrono::milliseconds timeLimit)
{
    const QDeadlineTimer deadline(timeLimit);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PushFile{};
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return PushFile{};
    if (info.st_size > limit) return PushFile{PushFile::Status::tooBig, {}};

    // The size may change while we read; at most limit + 1 bytes tell "too big".
    QByteArray bytes;
    constexpr qint64 chunk = 1 << 20;
    while (bytes.size() <= limit) {
        if (deadline.hasExpired()) return PushFile{}; // a stalled disk ends the attempt
        const qsizetype at = bytes.size();
        const qint64 want = std::min(chunk, limit + 1 - at);
        bytes.resize(at + want);
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(want));
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(at);
                continue;
            }
            return PushFile{};
        }
        bytes.resize(at + got);
        if (got == 0) break;
    }
    return limited(std::move(bytes), limit);
}

} // namespace

QCoro::Task<PushFile> readPushFile(QString path, qint64 limit, std::chrono::milliseconds timeLimit)
{
    // The work is named before the wait: g++ 12 mishandles a lambda temporary
    // inside a co_await expression. It throws nothing: every failure is a failed read.
    std::function<PushFile()> work = [path, limit, timeLimit] {
        return readRegularFile(path, limit, timeLimit);
    };
    co_return co_await QtConcurrent::run(std::move(work));
}

QCoro::Task<PushFile> encodePushPng(QImage image, qint64 limit)
{
    std::function<PushFile()> work = [image, limit] {
        QByteArray bytes = PictureBytes::png(image);
        if (bytes.isEmpty()) return PushFile{};
        return limited(std::move(bytes), limit);
    };
    co_return co_await QtConcurrent::run(std::move(work));
}
