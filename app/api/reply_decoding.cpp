/*
 * Turns an HTTP status and body into a JSON object or an exception, and a Qt network error into a
 * short text. decode() parses the body before it looks at the status, because the same object
 * serves either as the result or as the source of the error message. QuibApi::_answer() asks
 * isTransportError() first, so it decodes only outcomes that carry a status. The functions share
 * no state.
 */
#include "api/reply_decoding.h"

#include "api/api_exception.h"
#include "records/failure.h"
#include "records/json_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUtf8StringView>

namespace ReplyDecoding {
namespace {

// Only a strictly valid UTF-8 text that parses as a JSON object is a body;
// anything else (empty, HTML, an array, broken bytes) counts as none.
std::optional<QJsonObject> bodyObject(const QByteArray& body)
{
    if (body.isEmpty() || !QUtf8StringView(body).isValidUtf8()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// The service's message is shown as it is; a page of text is not a message.
QString clippedMessage(const QString& message)
{
    constexpr qsizetype limit = 300;
    if (message.size() <= limit) return message;
    // One place is kept for the ellipsis: a message of 301 units is cut to 299 and ends up exactly
    // 300 long.
    qsizetype end = limit - 1;
    // The unit at end - 1 is the last one kept. A high surrogate there would lose its other half
    // to the cut, so it goes as well, and the result is 298 units plus the ellipsis.
    if (message.at(end - 1).isHighSurrogate()) --end;
    return message.left(end) + QChar(0x2026);
}

QString errorMessage(int status, const std::optional<QJsonObject>& object)
{
    if (object) {
        const QJsonValue error = object->value(QStringLiteral("error"));
        if (error.isObject()) {
            // An absent message falls through to the default text for the status.
            if (const auto message =
                    JsonFields::optionalText(error.toObject(), QStringLiteral("message")))
                return clippedMessage(*message);
        }
    }
    return defaultMessage(status);
}

} // namespace

QJsonObject decode(int status, const QByteArray& body)
{
    const std::optional<QJsonObject> object = bodyObject(body);
    // The status is judged before the missing object, so a 502 with an HTML page reads "Server
    // error (502)." and not as a reply without JSON.
    if (status >= 400) throw ApiException(status, errorMessage(status, object));
    // Reached only below 400. A 204 with an empty body ends here too, since callers are promised
    // an object.
    if (!object) throw ApiException(status, QStringLiteral("The server did not answer with JSON."));
    return *object;
}

QString defaultMessage(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("The server rejected the request.");
    case 404:
        return QStringLiteral("Not found.");
    case 429:
        return QStringLiteral("Too many requests. Try again later.");
    default:
        return QStringLiteral("Server error (%1).").arg(status);
    }
}

// ConnectionRefusedError (1) gives true and ContentNotFoundError (203) gives false.
// ProtocolFailure (399) lies above the range and therefore needs its own test.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Network-layer (1..99) and proxy (101..199) errors, and a reply that broke
    // the HTTP protocol. Content, operation and server errors carry a status.
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

QString transportErrorText(QNetworkReply::NetworkError error, const QString& errorString)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Connection closed by the service");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Connection timed out");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Request cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("Network unavailable");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Bad redirect");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("Broken reply");
    default:
        break;
    }
    // The whole proxy range shares one text, so it is tested as a range after the switch.
    if (error >= QNetworkReply::ProxyConnectionRefusedError &&
        error <= QNetworkReply::UnknownProxyError)
        return QStringLiteral("Proxy failure");
    return errorString.isEmpty() ? QStringLiteral("Network failure") : errorString;
}

} // namespace ReplyDecoding
