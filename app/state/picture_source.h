#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

// A picture's original bytes, as the service serves them, through the platform's
// image network and its disk cache.
namespace PictureSource {

// The cache first, then the server; when the server cannot be reached at all,
// whatever the cache holds, however old. Throws NetworkFailure when neither has it.
QCoro::Task<QByteArray> fetch(QUrl url);

// What the disk cache already holds for `url`, read at once; empty when nothing.
QByteArray cached(const QUrl& url);

} // namespace PictureSource
