#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QString>

// How QuibApi reads what came back for a request.
namespace ReplyDecoding {

// The JSON object of an HTTP reply. Throws ApiException for a status of 400
// or above (with the service's own message when it gives one) and for a
// lower status without a JSON object body; TypeFailure for an error message
// that is not text.
QJsonObject decode(int status, const QByteArray& body);

// The message for an error status whose reply says nothing usable.
QString defaultMessage(int status);

// True when the request failed below HTTP: no connection, no such host, a
// connection lost mid-reply, a cancelled request. Qt also reports 4xx and 5xx
// statuses as errors; those are answers of the service, not transport failures.
bool isTransportError(QNetworkReply::NetworkError error);

// A short readable text for a transport failure ("Connection refused"); Qt's own
// `errorString` for one without a text of ours.
QString transportErrorText(QNetworkReply::NetworkError error, const QString& errorString);

} // namespace ReplyDecoding
