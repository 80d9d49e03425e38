#pragma once

#include "api/api_exception.h"
#include "api/service_config.h"
#include "records/item.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
namespace BoundedRequest {
struct Rules;
struct Outcome;
} // namespace BoundedRequest

// The one client of the service's HTTP JSON interface. Every operation is a
// coroutine that ends with its result or throws ApiException, TimeoutFailure,
// NetworkFailure or TypeFailure. The operations are virtual so that controller
// tests can script a service without a network.
class QuibApi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("QuibApi is owned by the application root")

public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration defaultTimeout = std::chrono::seconds(20);
    static constexpr Duration defaultUploadTimeout = std::chrono::seconds(90);
    // The most of a reply that is read; a longer one is a reply of the wrong shape.
    static constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;

    explicit QuibApi(QString baseUrl, QObject* parent = nullptr, Duration timeout = defaultTimeout,
                     Duration uploadTimeout = defaultUploadTimeout);
    ~QuibApi() override;

    QString baseUrl() const { return _baseUrl; }
    // The service this client talks to, for the texts that name it.
    const ServiceConfig& service() const { return _service; }

    virtual QCoro::Task<ItemPage> list(int page, int perPage);
    virtual QCoro::Task<Item> random();
    virtual QCoro::Task<Item> item(qint64 id);
    virtual QCoro::Task<std::optional<Item>> submit(QString url);
    virtual QCoro::Task<std::optional<Item>> upload(QByteArray bytes);
    // Closes the HTTP client; later requests fail with NetworkFailure.
    virtual void close();

    // The request address: base URL + path, with the query in the given order.
    QUrl uri(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;

    // Whether a request may follow the service's redirect to `to`: only within the
    // service's own origin (its scheme, host and port).
    bool redirectAllowed(const QUrl& to) const;

private:
    QCoro::Task<QJsonObject> _get(QUrl address);
    // Sends the object as compact UTF-8 JSON.
    QCoro::Task<QJsonObject> _post(QUrl address, QJsonObject object, Duration timeout);
    QCoro::Task<QJsonObject> _postBody(QUrl address, QByteArray body, Duration timeout);
    QNetworkRequest _request(const QUrl& address, bool withBody) const;
    // The bounds of a request: maxReplyBytes, the deadline, redirects within the
    // service's origin.
    BoundedRequest::Rules _rules(Duration timeout) const;
    // The JSON object of a request's outcome, or the failure it ended in.
    QJsonObject _answer(const BoundedRequest::Outcome& outcome, const QString& what) const;
    void _requireOpen() const;
    static void _requireAlive(const QPointer<QuibApi>& self);
    Item _item(const QJsonObject& object) const;
    std::optional<Item> _optionalItem(const QJsonObject& object) const;

    bool _closed = false;
    QString _baseUrl;
    ServiceConfig _service;
    Duration _timeout;
    Duration _uploadTimeout;
    QPointer<QNetworkAccessManager> _http;
};
