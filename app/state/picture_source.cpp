#include "state/picture_source.h"

#include "api/api_exception.h"
#include "platform/platform.h"
#include "records/web_address.h"

#include <QAbstractNetworkCache>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace PictureSource {

QCoro::Task<QByteArray> fetch(QUrl url)
{
    ImageNetwork* network = Platform::imageNetwork();
    QPointer<QNetworkAccessManager> manager = network ? network->manager() : nullptr;
    // Picture addresses come from replies anyone can post to; the access manager
    // would read file: and qrc: addresses from this machine.
    if (!manager || !WebAddress::isWeb(url))
        throw NetworkFailure(QStringLiteral("no picture network"));
    for (const auto control : {QNetworkRequest::PreferCache, QNetworkRequest::AlwaysCache}) {
        if (!manager) break;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, control);
        // The manager owns the reply; it may go (and take the reply) during the wait.
        QPointer<QNetworkReply> reply = manager->get(request);
        co_await qCoro(reply.data()).waitForFinished();
        if (!reply) break;
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) co_return reply->readAll();
        // The server's own answer (404, 500 …) is final; only an unreachable
        // server falls back to the cache.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) break;
    }
    throw NetworkFailure(QStringLiteral("picture not reachable: ") + url.toString());
}

QByteArray cached(const QUrl& url)
{
    ImageNetwork* network = Platform::imageNetwork();
    QNetworkAccessManager* manager = network ? network->manager() : nullptr;
    QAbstractNetworkCache* cache = manager ? manager->cache() : nullptr;
    if (!cache) return {};
    std::unique_ptr<QIODevice> data(cache->data(url));
    return data ? data->readAll() : QByteArray();
}

} // namespace PictureSource
