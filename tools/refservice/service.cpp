/*
 * Answers the service's HTTP requests through httplib, turning stored items into JSON, picture
 * bytes or small HTML pages. The constructor sets the size limits and registers the routes; bind()
 * then opens the request log and the port, and only after that can run() serve. A request first
 * meets the pre-routing handler, which logs it and may refuse, delay or fail it, then reaches its
 * handler through a wrapper that may cut the reply short. Handlers can run on several threads at
 * once, so the random generator they share has a mutex.
 */
#include "service.h"

#include "guarded_server.h"
#include "image_kind.h"
#include "options.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <httplib.h>

namespace {

constexpr auto imageFormats = "a GIF, PNG, JPEG or WebP image";

void sendJson(httplib::Response& res, int status, const QJsonObject& object)
{
    res.status = status;
    res.set_content(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

void sendError(httplib::Response& res, int status, const QString& message)
{
    sendJson(res, status, QJsonObject{{"error", QJsonObject{{"message", message}}}});
}

// Texts for replies that no handler worded. A status without its own case still gets one, so 503
// reads "Something went wrong on the service (503)."
QString defaultMessage(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("The request could not be read.");
    case 404:
        return QStringLiteral("Not found.");
    case 405:
        return QStringLiteral("That method is not allowed here.");
    case 413:
        return QStringLiteral("The request is too large.");
    case 415:
        return QStringLiteral("Send the request body as it is, without a Content-Encoding.");
    case 429:
        return QStringLiteral("Too many requests. Try again later.");
    default:
        return QStringLiteral("Something went wrong on the service (%1).").arg(status);
    }
}

// A query number in [low, high], written in plain decimal digits.
std::optional<qint64> boundedNumber(const std::string& text, qint64 low, qint64 high)
{
    // Twelve digits cannot overflow a 64-bit integer, so std::stoll below never throws. The digit
    // check also refuses signs, spaces and fractions: "-1", " 5" and "2.5" give none, while "007"
    // gives 7.
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const qint64 value = std::stoll(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// An item id in a path: any positive 64-bit number, as the store's keys are.
std::optional<qint64> pathId(const httplib::Request& req)
{
    const std::string text = req.matches[1].str();
    // The largest qint64, 9223372036854775807, has 19 digits, so longer text is refused outright.
    // Nineteen digits can still overflow, as 9999999999999999999 does; toLongLong() then sets `ok`
    // to false.
    if (text.empty() || text.size() > 19) return std::nullopt;
    bool ok = false;
    const qint64 value = QByteArray::fromStdString(text).toLongLong(&ok);
    if (!ok || value < 1) return std::nullopt;
    return value;
}

// The JSON object of a request body, or none when the body is not one.
std::optional<QJsonObject> bodyObject(const httplib::Request& req)
{
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

QString htmlEscaped(const QString& text)
{
    // Replaces <, >, & and the double quote but not the single quote, so attributes filled with
    // the result must be double-quoted.
    return text.toHtmlEscaped();
}

// Weak comparison for If-None-Match: the header may list several tags, and a W/ prefix is dropped
// before comparing. The header W/"a", W/"b" matches the etag "b" at its second entry. `etag` must
// carry its quotes, since the candidates keep theirs.
bool etagMatches(const std::string& header, const QString& etag)
{
    for (QString candidate : QString::fromStdString(header).split(QLatin1Char(','))) {
        candidate = candidate.trimmed();
        if (candidate == QLatin1String("*")) return true;
        if (candidate.startsWith(QLatin1String("W/"))) candidate.remove(0, 2);
        if (candidate == etag) return true;
    }
    return false;
}

} // namespace

// A picture of 10,485,760 bytes becomes 13,981,016 characters of Base64, which fits the payload
// limit of 20,971,520. The guarded server's request limit lies 1 MiB above that. Without a given
// seed the generator starts from std::random_device.
Service::Service(const Options& options, ItemStore& store)
    : _store(store), _server(std::make_unique<GuardedServer>(GuardedServer::Limits{
                         .readDeadline = std::chrono::milliseconds(options.readDeadlineMs),
                         .maxRequestBytes = size_t(maxImageBytes) * 2 + 1024 * 1024})),
      _faults(options.delayMs, options.failRate, options.truncateRate, options.randomSeed),
      _fetch(options.allowRemoteSubmit, std::chrono::milliseconds(options.fetchDeadlineMs),
             maxImageBytes),
      _requestedPort(options.port), _requestLogPath(options.requestLog),
      _rng(options.randomSeed ? *options.randomSeed : std::random_device{}())
{
    // Base64 makes an upload a third larger than its picture; leave room so that
    // an oversized picture still gets a readable 413 from the handler.
    _server->set_payload_max_length(size_t(maxImageBytes) * 2);
    _routes();
}

Service::~Service() = default;

int Service::bind(QString* error)
{
    // The log opens before the port is taken, so a bad log path fails with nothing bound.
    if (!_log.open(_requestLogPath)) {
        *error = QStringLiteral("cannot open the request log ") + _requestLogPath;
        return -1;
    }
    // For port 0 the system picks a free port; the inner parentheses store it in _port before the
    // comparison, and httplib reports failure as a negative number. A fixed port is copied into
    // _port only once binding has worked.
    const bool bound = _requestedPort == 0 ? (_port = _server->bind_to_any_port("127.0.0.1")) > 0
                                           : _server->bind_to_port("127.0.0.1", _requestedPort);
    if (!bound) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(_requestedPort);
        return -1;
    }
    if (_requestedPort != 0) _port = _requestedPort;
    return _port;
}

void Service::run()
{
    _server->listen_after_bind();
}

void Service::stop()
{
    _server->stop();
}

QString Service::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void Service::_routes()
{
    using httplib::Request;
    using httplib::Response;

    // Every request is logged as it arrives, then may be delayed or failed on purpose.
    _server->set_pre_routing_handler([this](const Request& req, Response& res) {
        _log.write(req.method, req.target, req.get_header_value("User-Agent"));
        // The library would inflate an encoded body with no bound (a small gzip body
        // can stand for gigabytes), and no client of this service encodes one.
        const std::string encoding = req.get_header_value("Content-Encoding");
        // This runs before httplib reads the body, so a refusal here means nothing gets inflated.
        // The unread body is also why the connection should not carry another request.
        if (!encoding.empty() && encoding != "identity") {
            GuardedServer::closeAfterReply();
            sendError(res, 415, defaultMessage(415));
            return httplib::Server::HandlerResponse::Handled;
        }
        _faults.delay();
        GuardedServer::headersRead();
        // The failure is drawn after the delay, so failed requests are slow as well. Handled ends
        // the request here, and no route runs.
        if (const auto status = _faults.failure()) {
            sendError(res, *status, defaultMessage(*status));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Replies the server makes on its own (unknown path, oversized body) get the
    // same JSON error shape as the handlers' replies.
    _server->set_error_handler([](const Request&, Response& res) {
        // httplib calls this for the handlers' own error replies too. The check for an empty body
        // keeps their specific messages, and the HTML of _page(), from being overwritten.
        if (res.body.empty()) sendError(res, res.status, defaultMessage(res.status));
    });

    // Wraps a handler so that a share of replies have their body cut short: the
    // headers promise the whole body, half of it is sent, then the connection drops.
    auto route = [this](void (Service::*handler)(const Request&, Response&)) {
        return [this, handler](const Request& req, Response& res) {
            (this->*handler)(req, res);
            if (res.body.size() < 2 || !_faults.truncate()) return;
            // httplib calls the provider after this lambda has returned, so the body moves into
            // shared storage that the provider keeps alive. For a 1001-byte body the reply
            // announces 1001 bytes and sends 500; returning false then makes httplib give up the
            // connection.
            auto body = std::make_shared<std::string>(std::move(res.body));
            res.body.clear();
            const std::string type = res.get_header_value("Content-Type");
            res.set_content_provider(body->size(), type,
                                     [body](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(body->data(), body->size() / 2);
                                         return false;
                                     });
        };
    };

    _server->Get("/api/list", route(&Service::_list));
    _server->Get("/api/bot", route(&Service::_random));
    _server->Get(R"(/api/item/([^/]+))", route(&Service::_item));
    _server->Post("/api/submit", route(&Service::_submit));
    _server->Post("/api/upload", route(&Service::_upload));
    // The extension is optional and not compared with the stored format: /p/7, /p/7.gif and
    // /p/7.png all give item 7's bytes with its stored type. /p/7.bmp matches no route and becomes
    // a 404.
    _server->Get(R"(/p/([0-9]+)(?:\.(?:gif|png|jpe?g|webp))?)", route(&Service::_picture));
    _server->Get(R"(/i/([0-9]+))", route(&Service::_page));
}

// Addresses are built from the current port on each call, so they stay right when the service
// restarts on another one. A PNG item 7 without a source gets a url ending in /p/7.png; a
// submitted item keeps its outside address there, while image_url points to the copy held here.
QJsonObject Service::_itemJson(const ItemStore::Item& item) const
{
    const QString base = baseUrl();
    const QString id = QString::number(item.id);
    const QString imageUrl = base + QStringLiteral("/p/") + id;
    const QString pageUrl = base + QStringLiteral("/i/") + id;
    // Pictures made here have no outside address; the /p address with the
    // format's extension stands in, so a client can still tell the format.
    const QString url =
        item.sourceUrl.isEmpty() ? imageUrl + QLatin1Char('.') + item.extension : item.sourceUrl;
    return QJsonObject{
        {"id", item.id},
        {"url", url},
        {"image_url", imageUrl},
        {"page_url", pageUrl},
        {"markdown", QStringLiteral("[![QUIB](%1)](%2)").arg(imageUrl, pageUrl)},
        {"created_at", item.createdAt},
    };
}

void Service::_list(const httplib::Request& req, httplib::Response& res)
{
    qint64 page = 1;
    qint64 perPage = 30;
    if (req.has_param("page")) {
        const auto value = boundedNumber(req.get_param_value("page"), 1, 1'000'000'000);
        if (!value)
            return sendError(res, 400, QStringLiteral("page must be a whole number from 1."));
        page = *value;
    }
    if (req.has_param("per_page")) {
        const auto value = boundedNumber(req.get_param_value("per_page"), 1, 100);
        if (!value)
            return sendError(res, 400,
                             QStringLiteral("per_page must be a whole number from 1 to 100."));
        perPage = *value;
    }
    const qint64 total = _store.count();
    QJsonArray items;
    for (const auto& item : _store.page((page - 1) * perPage, perPage))
        items.append(_itemJson(item));
    // With 65 items and 30 per page, page 2 starts at offset 30 and has_more is true, as 60 < 65;
    // page 3 starts at offset 60, and 90 < 65 is false. With exactly 60 items, page 2 is the last.
    sendJson(res, 200,
             QJsonObject{{"items", items},
                         {"page", page},
                         {"per_page", perPage},
                         {"total", total},
                         {"has_more", page * perPage < total}});
}

void Service::_random(const httplib::Request&, httplib::Response& res)
{
    // Count and pick without a lock held across both: an item added in between
    // only means the newest one is not a candidate this time.
    const qint64 total = _store.count();
    if (total == 0) return sendError(res, 404, QStringLiteral("There are no images yet."));
    qint64 offset = 0;
    {
        // Drawing a number changes the generator's state, and httplib's worker threads can get
        // here together. The lock covers the draw alone, not the store calls.
        std::lock_guard lock(_rngMutex);
        offset = std::uniform_int_distribution<qint64>(0, total - 1)(_rng);
    }
    const auto items = _store.page(offset, 1);
    if (items.isEmpty()) return sendError(res, 404, QStringLiteral("There are no images yet."));
    sendJson(res, 200, QJsonObject{{"item", _itemJson(items.first())}});
}

void Service::_item(const httplib::Request& req, httplib::Response& res)
{
    const auto id = pathId(req);
    const auto item = id ? _store.find(*id) : std::nullopt;
    if (!item) return sendError(res, 404, QStringLiteral("No image has that id."));
    sendJson(res, 200, QJsonObject{{"item", _itemJson(*item)}});
}

void Service::_submit(const httplib::Request& req, httplib::Response& res)
{
    const auto body = bodyObject(req);
    if (!body || !body->value("url").isString() ||
        body->value("url").toString().trimmed().isEmpty())
        return sendError(res, 400, QStringLiteral("Send a JSON object with the image's \"url\"."));
    const QString url = body->value("url").toString().trimmed();
    const RemoteFetch::Result fetched = _fetch.get(url);
    if (!fetched.error.isEmpty())
        return sendError(res, fetched.tooLarge ? 413 : 400, fetched.error);
    // The bytes decide the format, not the address's extension. The trimmed address is stored as
    // the source, which _itemJson() later returns as "url".
    const auto kind = ImageKind::sniff(fetched.bytes);
    if (!kind)
        return sendError(res, 400, QStringLiteral("That address is not %1.").arg(imageFormats));
    const auto item = _store.add(fetched.bytes, kind->mimeType, kind->extension, url,
                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    sendJson(res, 200, QJsonObject{{"item", _itemJson(item)}});
}

void Service::_upload(const httplib::Request& req, httplib::Response& res)
{
    const auto body = bodyObject(req);
    if (!body || !body->value("image").isString())
        return sendError(res, 400,
                         QStringLiteral("Send a JSON object with the \"image\" in Base64."));
    // Without the abort option Qt skips characters outside the Base64 alphabet and would yield
    // altered bytes instead of an error. It also means that a "data:" prefix is refused.
    const auto decoded = QByteArray::fromBase64Encoding(
        body->value("image").toString().toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return sendError(res, 400, QStringLiteral("The \"image\" is not valid Base64."));
    // Checked on the decoded size: exactly 10,485,760 bytes pass, and one more gives a 413. Far
    // larger bodies are stopped earlier by the server's payload limit.
    if (decoded.decoded.size() > maxImageBytes)
        return sendError(res, 413, QStringLiteral("The image is larger than 10 MB."));
    const auto kind = ImageKind::sniff(decoded.decoded);
    if (!kind) return sendError(res, 400, QStringLiteral("The file is not %1.").arg(imageFormats));
    const auto item = _store.add(decoded.decoded, kind->mimeType, kind->extension, QString(),
                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    sendJson(res, 200, QJsonObject{{"item", _itemJson(item)}});
}

void Service::_picture(const httplib::Request& req, httplib::Response& res)
{
    const auto id = pathId(req);
    const auto picture = id ? _store.picture(*id) : std::nullopt;
    if (!picture) return sendError(res, 404, QStringLiteral("No image has that id."));
    // The bytes behind an id never change, so caches may keep them for good.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    // Both headers are set before the If-None-Match check, so a 304 carries them as well and a
    // cache can renew its copy.
    res.set_header("ETag", picture->etag.toStdString());
    if (req.has_header("If-None-Match") &&
        etagMatches(req.get_header_value("If-None-Match"), picture->etag)) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content(picture->bytes.toStdString(), picture->mimeType.toStdString());
}

void Service::_page(const httplib::Request& req, httplib::Response& res)
{
    const auto id = pathId(req);
    const auto item = id ? _store.find(*id) : std::nullopt;
    if (!item) {
        res.status = 404;
        res.set_content("<!doctype html><title>QUIB</title><p>No image has that id.</p>\n",
                        "text/html; charset=utf-8");
        return;
    }
    const QJsonObject json = _itemJson(*item);
    // One arg() call with all three strings fills the places in a single pass, so a % sequence
    // inside a value is not taken for another place. Chained calls would scan the inserted text
    // again.
    const QString html =
        QStringLiteral("<!doctype html>\n<meta charset=\"utf-8\">\n<title>QUIB #%1</title>\n"
                       "<body style=\"background:#000;color:#fff;font-family:monospace\">\n"
                       "<p><img src=\"%2\" alt=\"QUIB #%1\" style=\"max-width:100%\"></p>\n"
                       "<pre>%3</pre>\n</body>\n")
            .arg(QString::number(item->id), htmlEscaped(json.value("image_url").toString()),
                 htmlEscaped(json.value("markdown").toString()));
    res.status = 200;
    res.set_content(html.toStdString(), "text/html; charset=utf-8");
}
