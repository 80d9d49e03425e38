#include "api/quib_api.h"

#include "api/api_exception.h"

#include <QNetworkAccessManager>

// Stub: filled in by the service-client work.
QuibApi::QuibApi(QString baseUrl, QObject* parent, Duration timeout, Duration uploadTimeout)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _timeout(timeout), _uploadTimeout(uploadTimeout),
      _http(new QNetworkAccessManager(this))
{
}
QuibApi::~QuibApi() = default;
QCoro::Task<ItemPage> QuibApi::list(int, int) { throw NetworkFailure(QStringLiteral("stub")); co_return {}; }
QCoro::Task<Item> QuibApi::random() { throw NetworkFailure(QStringLiteral("stub")); co_return {}; }
QCoro::Task<Item> QuibApi::item(qint64) { throw NetworkFailure(QStringLiteral("stub")); co_return {}; }
QCoro::Task<std::optional<Item>> QuibApi::submit(QString) { throw NetworkFailure(QStringLiteral("stub")); co_return {}; }
QCoro::Task<std::optional<Item>> QuibApi::upload(QByteArray) { throw NetworkFailure(QStringLiteral("stub")); co_return {}; }
void QuibApi::close() {}
QUrl QuibApi::_uri(const QString& path, const QList<std::pair<QString, QString>>&) const { return QUrl(_baseUrl + path); }
QCoro::Task<QJsonObject> QuibApi::_get(QUrl) { co_return {}; }
QCoro::Task<QJsonObject> QuibApi::_post(QUrl, QJsonObject, Duration) { co_return {}; }
QCoro::Task<QJsonObject> QuibApi::_finish(QNetworkReply*, Duration, QString) { co_return {}; }
