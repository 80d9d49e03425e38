#include "api/quib_api.h"

#include "api/api_exception.h"
#include "api/bounded_request.h"
#include "api/reply_decoding.h"
#include "records/failure.h"
#include "records/json_fields.h"
#include "records/web_address.h"
#include "util/logging.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using namespace Qt::StringLiterals;

// Braced lists stay out of the coroutine bodies: g++ 12 cannot put their
// backing arrays into a coroutine frame.
namespace {

QList<std::pair<QString, QString>> pageQuery(int page, int perPage)
{
    return {{u"page"_s, QString::number(page)}, {u"per_page"_s, QString::number(perPage)}};
}

QJsonObject oneMember(const QString& key, const QString& value)
{
    QJsonObject object;
    object.insert(key, value);
    return object;
}

// {"image": Base64 of the bytes} as compact JSON, written out directly: the
// standard alphabet with "=" padding (toBase64() never breaks lines) needs no
// escaping, and a 10 MB picture skips the round trip through QJsonDocument's
// UTF-16 strings. Runs on a worker thread.
QByteArray uploadBody(const QByteArray& bytes)
{
    static constexpr char head[] = "{\"image\":\"";
    static constexpr char tail[] = "\"}";
    const QByteArray image = bytes.toBase64();
    QByteArray body;
    body.reserve(qsizetype(sizeof head - 1 + image.size() + sizeof tail - 1));
    body.append(head).append(image).append(tail);
    return body;
}

// The client sends its fixed headers and nothing it was handed: a service that
// sets a cookie never gets it back.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Only within the service's own origin: another port on its host is another server,
// and a scheme other than the service's is never down from https.
bool withinService(const QUrl& to, const QUrl& service)
{
    return WebAddress::sameOrigin(to, service);
}

} // namespace

QuibApi::QuibApi(QString baseUrl, QObject* parent, Duration timeout, Duration uploadTimeout)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _service(ServiceConfig::fromSetting(_baseUrl)),
      _timeout(timeout), _uploadTimeout(uploadTimeout), _http(new QNetworkAccessManager(this))
{
    _http->setCookieJar(new NoCookies(_http));
}

// Replies still running belong to the access manager and go with it; their
// coroutines are never resumed, which at teardown nobody waits for.
QuibApi::~QuibApi() = default;

QCoro::Task<ItemPage> QuibApi::list(int page, int perPage)
{
    QPointer<QuibApi> self(this);
    const QJsonObject object = co_await _get(uri(u"/api/list"_s, pageQuery(page, perPage)));
    _requireAlive(self);

    const QJsonValue items = object.value(u"items"_s);
    if (!items.isArray()) throw TypeFailure(u"\"items\" is not a list"_s);
    ItemPage result;
    // Every item of the page is kept, however many were asked for: a service that
    // pages by a size of its own would otherwise lose the rest of each page for good
    // (the next page starts after them). The reply cap bounds the count; the log
    // keeps out an item it already holds.
    const QJsonArray array = items.toArray();
    result.items.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject()) throw TypeFailure(u"an entry of \"items\" is not an object"_s);
        result.items.append(Item::fromJson(value.toObject(), _baseUrl));
    }
    // Without the flag, a full page suggests that another one follows.
    result.hasMore =
        JsonFields::optionalBool(object, u"has_more"_s).value_or(array.size() >= perPage);
    result.total = JsonFields::optionalInteger(object, u"total"_s);
    co_return result;
}

QCoro::Task<Item> QuibApi::random()
{
    QPointer<QuibApi> self(this);
    const QJsonObject object = co_await _get(uri(u"/api/bot"_s));
    _requireAlive(self);
    co_return _item(object);
}

QCoro::Task<Item> QuibApi::item(qint64 id)
{
    QPointer<QuibApi> self(this);
    const QJsonObject object = co_await _get(uri(u"/api/item/"_s + QString::number(id)));
    _requireAlive(self);
    co_return _item(object);
}

QCoro::Task<std::optional<Item>> QuibApi::submit(QString url)
{
    QPointer<QuibApi> self(this);
    const QJsonObject object =
        co_await _post(uri(u"/api/submit"_s), oneMember(u"url"_s, url), _timeout);
    _requireAlive(self);
    co_return _optionalItem(object);
}

QCoro::Task<std::optional<Item>> QuibApi::upload(QByteArray bytes)
{
    QPointer<QuibApi> self(this);
    _requireOpen();
    // Encoding 10 MB takes long enough to drop frames, so it happens off the UI
    // thread; the worker holds only its own share of the bytes.
    std::function<QByteArray()> encode = [bytes = std::move(bytes)] { return uploadBody(bytes); };
    const QByteArray body = co_await QtConcurrent::run(std::move(encode));
    _requireAlive(self);
    const QJsonObject object = co_await _postBody(uri(u"/api/upload"_s), body, _uploadTimeout);
    _requireAlive(self);
    co_return _optionalItem(object);
}

void QuibApi::close()
{
    _closed = true;
    if (!_http) return;
    // Requests still running end as cancelled: their coroutines resume and fail.
    const auto replies = _http->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        if (reply->isRunning()) reply->abort();
    }
    _http->clearConnectionCache();
}

QUrl QuibApi::uri(const QString& path, const QList<std::pair<QString, QString>>& query) const
{
    QUrl address(_baseUrl + path);
    if (!query.isEmpty()) {
        QByteArray text;
        for (const auto& [name, value] : query) {
            if (!text.isEmpty()) text += '&';
            text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        address.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return address;
}

QNetworkRequest QuibApi::_request(const QUrl& address, bool withBody) const
{
    QNetworkRequest request(address);
    request.setRawHeader("Accept", "application/json");
    if (withBody) request.setRawHeader("Content-Type", "application/json");
    return request;
}

bool QuibApi::redirectAllowed(const QUrl& to) const
{
    return withinService(to, QUrl(_baseUrl));
}

BoundedRequest::Rules QuibApi::_rules(Duration timeout) const
{
    BoundedRequest::Rules rules;
    // A longer reply is a reply of the wrong shape.
    rules.maxBytes = maxReplyBytes;
    // The deadline covers the whole reply, body included.
    rules.deadline = timeout;
    rules.redirects.allowed = [service = QUrl(_baseUrl)](const QUrl& to) {
        return withinService(to, service);
    };
    return rules;
}

void QuibApi::_requireOpen() const
{
    if (_closed || !_http) throw NetworkFailure(u"Client closed"_s);
}

void QuibApi::_requireAlive(const QPointer<QuibApi>& self)
{
    // The client went away while the request ran; nothing of it may be touched.
    if (!self) throw NetworkFailure(u"Client closed"_s);
}

QCoro::Task<QJsonObject> QuibApi::_get(QUrl address)
{
    _requireOpen();
    QPointer<QuibApi> self(this);
    const BoundedRequest::Outcome outcome =
        co_await BoundedRequest::get(_http, _request(address, false), _rules(_timeout));
    _requireAlive(self);
    co_return _answer(outcome, u"Request"_s);
}

QCoro::Task<QJsonObject> QuibApi::_post(QUrl address, QJsonObject object, Duration timeout)
{
    co_return co_await _postBody(address, QJsonDocument(object).toJson(QJsonDocument::Compact),
                                 timeout);
}

QCoro::Task<QJsonObject> QuibApi::_postBody(QUrl address, QByteArray body, Duration timeout)
{
    _requireOpen();
    QPointer<QuibApi> self(this);
    const BoundedRequest::Outcome outcome =
        co_await BoundedRequest::post(_http, _request(address, true), body, _rules(timeout));
    _requireAlive(self);
    co_return _answer(outcome, u"Request"_s);
}

QJsonObject QuibApi::_answer(const BoundedRequest::Outcome& outcome, const QString& what) const
{
    using BoundedRequest::End;
    switch (outcome.end) {
    case End::gone:
    case End::cancelled:
        throw NetworkFailure(u"Client closed"_s);
    case End::stalled:
    case End::timedOut:
        // Abandoned: whatever arrives later is dropped with the reply.
        qCDebug(lcApi).noquote() << outcome.url.toDisplayString() << "timed out";
        throw TimeoutFailure(what);
    case End::tooLarge:
        throw TypeFailure(u"the reply is larger than %1 MB"_s.arg(maxReplyBytes >> 20));
    case End::redirectRefused:
        throw NetworkFailure(u"Bad redirect"_s);
    case End::answered:
        break;
    }
    if (ReplyDecoding::isTransportError(outcome.error) || !outcome.status.isValid()) {
        if (_closed && outcome.error == QNetworkReply::OperationCanceledError)
            throw NetworkFailure(u"Client closed"_s);
        qCDebug(lcApi).noquote() << outcome.url.toDisplayString()
                                 << "failed:" << outcome.errorString;
        throw NetworkFailure(ReplyDecoding::transportErrorText(outcome.error, outcome.errorString));
    }
    qCDebug(lcApi).noquote() << outcome.url.toDisplayString() << "answered"
                             << outcome.status.toInt();
    return ReplyDecoding::decode(outcome.status.toInt(), outcome.body);
}

Item QuibApi::_item(const QJsonObject& object) const
{
    const QJsonValue item = object.value(u"item"_s);
    if (!item.isObject()) throw TypeFailure(u"\"item\" is not an object"_s);
    return Item::fromJson(item.toObject(), _baseUrl);
}

std::optional<Item> QuibApi::_optionalItem(const QJsonObject& object) const
{
    // Pushing may succeed without the service naming the new item.
    const QJsonValue item = object.value(u"item"_s);
    if (!item.isObject()) return std::nullopt;
    return Item::fromJson(item.toObject(), _baseUrl);
}
