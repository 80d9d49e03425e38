#include "picture/picture_fetch.h"

#include "api/api_exception.h"
#include "api/bounded_request.h"
#include "api/encoded_body.h"
#include "platform/platform.h"
#include "records/web_address.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace PictureFetch {

bool redirectAllowed(const QUrl& picture, const QUrl& target)
{
    return WebAddress::isWeb(picture) && WebAddress::isWeb(target);
}

namespace {

// A picture address comes from a reply anyone can post to: only a web address is
// read (the access manager would read file: and qrc: addresses from this machine).
bool isReadable(const QUrl& url)
{
    return WebAddress::isWeb(url);
}

// One request, read to its end or cut off.
QCoro::Task<QByteArray> attempt(QNetworkAccessManager* manager, QUrl url,
                                QNetworkRequest::CacheLoadControl cache, Limits limits,
                                std::stop_token stop)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cache);
    // Qt hands a free connection to the waiting requests of high priority first.
    if (limits.act) request.setPriority(QNetworkRequest::HighPriority);
    BoundedRequest::Rules rules;
    rules.maxBytes = limits.maxBytes;
    rules.deadline = limits.deadline;
    rules.stall = limits.stall;
    rules.redirects.allowed = [url](const QUrl& target) { return redirectAllowed(url, target); };
    rules.redirects.maxHops = maxRedirects;

    const BoundedRequest::Outcome outcome =
        co_await BoundedRequest::get(manager, request, std::move(rules), stop);
    using BoundedRequest::End;
    switch (outcome.end) {
    case End::cancelled:
        throw Cancelled();
    case End::gone:
        throw NetworkFailure(QStringLiteral("picture network gone"));
    case End::stalled:
        throw TimeoutFailure(QStringLiteral("Picture ") + url.toString() +
                             QStringLiteral(" (no bytes)"));
    case End::timedOut:
        throw TimeoutFailure(QStringLiteral("Picture ") + url.toString());
    case End::tooLarge:
        throw TooLarge(limits.maxBytes);
    case End::redirectRefused:
        throw RedirectRefused(url);
    case End::answered:
        break;
    }
    if (outcome.error == QNetworkReply::NoError) {
        const int code = outcome.status.toInt();
        if ((code >= 200 && code < 300) || code == 304) co_return outcome.body;
        // A redirect that names nowhere to go is not followed, and is no picture.
        if (code >= 300 && code < 400) throw RedirectRefused(url);
        throw NetworkFailure(QStringLiteral("picture ") + url.toString() +
                             QStringLiteral(" answered without a picture (status %1)").arg(code));
    }
    if (outcome.status.isValid())
        throw ApiException(outcome.status.toInt(), QStringLiteral("picture ") + url.toString());
    throw NetworkFailure(outcome.errorString);
}

} // namespace

QCoro::Task<QByteArray> fetch(QUrl url, Limits limits, std::stop_token stop)
{
    ImageNetwork* network = Platform::imageNetwork();
    // The manager may go (and take its replies) during a wait.
    QPointer<QNetworkAccessManager> manager = network ? network->manager() : nullptr;
    if (!manager) throw NetworkFailure(QStringLiteral("no picture network"));
    if (!isReadable(url))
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

namespace {

QAbstractNetworkCache* diskCache()
{
    ImageNetwork* network = Platform::imageNetwork();
    QNetworkAccessManager* manager = network ? network->manager() : nullptr;
    return manager ? manager->cache() : nullptr;
}

} // namespace

bool isCached(const QUrl& url)
{
    QAbstractNetworkCache* cache = diskCache();
    return cache && isReadable(url) && cache->metaData(url).isValid();
}

QByteArray cached(const QUrl& url, qint64 maxBytes)
{
    QAbstractNetworkCache* cache = diskCache();
    if (!cache || !isReadable(url)) return {};
    std::unique_ptr<QIODevice> data(cache->data(url));
    if (!data) return {};
    // Kept as it came over the wire: unpacked here as a reply is.
    QByteArray encoding;
    for (const auto& [name, value] : cache->metaData(url).rawHeaders())
        if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0) encoding = value;
    EncodedBody body(encoding);
    QByteArray bytes;
    for (;;) {
        const QByteArray raw = data->read(BoundedRequest::pieceBytes);
        if (raw.isEmpty()) return bytes;
        if (body.unpack(raw, bytes, maxBytes - bytes.size())) return {};
    }
}

} // namespace PictureFetch
