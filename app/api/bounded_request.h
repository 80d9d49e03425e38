#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <functional>
#include <stop_token>

class QNetworkAccessManager;
class QNetworkRequest;

// One HTTP request of QUIB's, to the service or to a picture host alike, bounded in
// every way a server could hold it: in bytes, in silence, in time and in where it
// may be sent on. A caller names its bounds (Rules) and reads how the request ended
// (Outcome); what each ending means to the user is the caller's to say.
//
// Every request also carries the same fixed headers: the program's own agent name,
// en-US whatever the machine's locale (Qt would otherwise build a language header
// from it), gzip and deflate asked for by name (so Qt leaves bodies packed and they
// are unpacked here, within the byte cap) and no cookies either way — a server that
// sets one never gets it back, and none is kept.
namespace BoundedRequest {

// What Qt may buffer of a body beyond what was moved out of the reply.
inline constexpr qint64 pieceBytes = 256 * 1024;
// The body bytes that must arrive within a stall time to count as moving.
inline constexpr qint64 movingBytes = 4 * 1024;

// Where a server may send the request on.
struct Redirects {
    // Whether the request may go on to `target` (already resolved against the
    // address that sent it there). None: no redirect is followed.
    std::function<bool(const QUrl& target)> allowed;
    // How many hops at most; one more is refused like a hop the rule turns down.
    int maxHops = 50;
};

struct Rules {
    // The most of a body that is read (after its Content-Encoding is undone): the
    // read stops there, whatever the headers say or leave out, and a Content-Length
    // that announces more ends the request at once.
    qint64 maxBytes = 0;
    // How long the whole request may take, body and redirects included.
    std::chrono::milliseconds deadline{0};
    // How long a request that has its connection may go without a sign of life (the
    // request sent, headers, or movingBytes of body); zero: only the deadline ends a
    // silent request. A request still queued for a connection is not stalled, and a
    // body that trickles in a byte at a time is as stalled as a silent one.
    std::chrono::milliseconds stall{0};
    Redirects redirects;
};

// How a request ended.
enum class End {
    answered,        // what came back: a status and body, or Qt's own failure
    gone,            // its access manager went, and the reply with it
    cancelled,       // called off through the stop token
    stalled,         // past the stall time without a sign of life
    timedOut,        // past the deadline
    tooLarge,        // the body passed maxBytes; nothing of it is kept
    redirectRefused, // sent on where the rules do not allow
};

struct Outcome {
    End end = End::gone;
    // For `answered`: Qt's error (NoError for a 2xx), the HTTP status when an
    // answer came, and the body (up to maxBytes) whatever the status.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QVariant status;
    QByteArray body;
    // Where the request ended, after the redirects it followed.
    QUrl url;
};

// Sends the request through `manager` and waits for its end. Throws nothing of its
// own; a reply that goes with its manager ends as `gone`. A body that passed the cap
// is also dropped from the manager's disk cache, should it have been stored whole.
QCoro::Task<Outcome> get(QNetworkAccessManager* manager, QNetworkRequest request, Rules rules,
                         std::stop_token stop = {});
QCoro::Task<Outcome> post(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray body,
                          Rules rules);

} // namespace BoundedRequest
