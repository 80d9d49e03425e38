#include "picture/picture_fetch.h"

#include "api/api_exception.h"
#include "api/capped_reply.h"
#include "picture/picture_address.h"
#include "platform/platform.h"
#include "util/reply_wait.h"

#include <QAbstractNetworkCache>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <memory>

namespace PictureFetch {

namespace {

constexpr char refusedRedirect[] = "quibRefusedRedirect";

void guardRedirects(QNetworkReply* reply, const QUrl& picture)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, picture](const QUrl& to) {
        if (PictureAddress::redirectAllowed(picture, reply->url().resolved(to))) {
            emit reply->redirectAllowed();
            return;
        }
        reply->setProperty(refusedRedirect, true);
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

// One request, read to its end or cut off.
QCoro::Task<QByteArray> attempt(QNetworkAccessManager* manager, QUrl url,
                                QNetworkRequest::CacheLoadControl cache, Limits limits,
                                std::stop_token stop)
{
    QPointer<QNetworkReply> reply = manager->get(PictureAddress::request(url, cache));
    // Whatever ends this attempt, the reply lets go of its connection and the
    // disk cache drops what it kept of an unfinished body.
    const auto release = qScopeGuard([reply] {
        if (!reply) return;
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    });
    guardRedirects(reply, url);
    QPointer<CappedReply> body = new CappedReply(reply, limits.maxBytes);
    body->setStallTimeout(limits.stall);
    std::stop_callback callOff(stop, [reply] {
        if (reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    const bool finished = co_await Async::finishedWithin(reply.data(), limits.deadline);
    if (stop.stop_requested()) throw Cancelled();
    if (!reply || !body) throw NetworkFailure(QStringLiteral("picture network gone"));
    if (body->stalled())
        throw TimeoutFailure(QStringLiteral("Picture ") + url.toString() +
                             QStringLiteral(" (no bytes)"));
    if (!finished) throw TimeoutFailure(QStringLiteral("Picture ") + url.toString());
    QByteArray bytes = reply->error() == QNetworkReply::NoError ? body->takeBody() : QByteArray();
    if (body->tooLarge()) {
        // A body that ended before the abort came through was stored whole.
        if (QAbstractNetworkCache* cache = manager->cache()) cache->remove(reply->url());
        throw TooLarge(limits.maxBytes);
    }
    if (reply->property(refusedRedirect).toBool()) throw RedirectRefused(url);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() == QNetworkReply::NoError) {
        // Qt can end a chain of redirects that runs in circles between hosts on the
        // last redirect, without an error: its empty body is no picture.
        const int code = status.toInt();
        if (code >= 300 && code < 400 && code != 304) throw RedirectRefused(url);
        co_return bytes;
    }
    if (status.isValid())
        throw ApiException(status.toInt(), QStringLiteral("picture ") + url.toString());
    throw NetworkFailure(reply->errorString());
}

} // namespace

QCoro::Task<QByteArray> fetch(QUrl url, Limits limits, std::stop_token stop)
{
    ImageNetwork* network = Platform::imageNetwork();
    // The manager may go (and take its replies) during a wait.
    QPointer<QNetworkAccessManager> manager = network ? network->manager() : nullptr;
    if (!manager) throw NetworkFailure(QStringLiteral("no picture network"));
    if (!PictureAddress::isReadable(url))
        throw NetworkFailure(QStringLiteral("not a web address: ") + url.toString());
    std::exception_ptr unreachable;
    for (const auto cache : {QNetworkRequest::PreferCache, QNetworkRequest::AlwaysCache}) {
        if (!manager) break;
        if (stop.stop_requested()) throw Cancelled();
        // Only a server not reached, or not delivering in time, sends the
        // question on to the cache alone.
        try {
            co_return co_await attempt(manager, url, cache, limits, stop);
        } catch (const TimeoutFailure&) {
            if (!unreachable) unreachable = std::current_exception();
        } catch (const NetworkFailure&) {
            if (!unreachable) unreachable = std::current_exception();
        }
    }
    if (unreachable) std::rethrow_exception(unreachable);
    throw NetworkFailure(QStringLiteral("picture network gone"));
}

QByteArray cached(const QUrl& url, qint64 maxBytes)
{
    ImageNetwork* network = Platform::imageNetwork();
    QNetworkAccessManager* manager = network ? network->manager() : nullptr;
    QAbstractNetworkCache* cache = manager ? manager->cache() : nullptr;
    if (!cache || !PictureAddress::isReadable(url)) return {};
    std::unique_ptr<QIODevice> data(cache->data(url));
    if (!data) return {};
    QByteArray bytes = data->read(maxBytes + 1);
    return bytes.size() > maxBytes ? QByteArray() : bytes;
}

} // namespace PictureFetch
