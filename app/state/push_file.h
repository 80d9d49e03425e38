#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <chrono>

// The bytes of an image about to be pushed, prepared on a worker thread so that a
// 10 MB file never stalls the window while it is read or encoded.
struct PushFile {
    enum class Status { ok, tooBig, failed };
    Status status = Status::failed;
    QByteArray bytes; // only for ok
};

// Reads the regular file at `path` (a pipe, a device or a folder fails at once).
// Reads at most limit + 1 bytes, so an oversized file is refused without ever being
// held in memory whole; a read still going after `timeLimit` fails.
QCoro::Task<PushFile> readPushFile(QString path, qint64 limit,
                                   std::chrono::milliseconds timeLimit = std::chrono::seconds(15));

// Encodes `image` as PNG, subject to the same limit.
QCoro::Task<PushFile> encodePushPng(QImage image, qint64 limit);
