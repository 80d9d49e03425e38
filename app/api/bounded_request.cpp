#include "api/bounded_request.h"

#include "api/encoded_body.h"
#include "util/reply_wait.h"

#include <QAbstractNetworkCache>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace BoundedRequest {

namespace {

// Reads a reply's body as it arrives and never holds more than `cap` bytes of it.
// Qt's network thread keeps reading a socket for as long as its buffer takes it,
// and with no bound on that buffer a busy window thread (start-up, a long layout)
// lets gigabytes pile up before any check runs. So Qt is told to buffer only a
// small piece, each piece is moved out the moment it is announced, and the reply is
// aborted once the body passes the cap or a Content-Length header announces more.
//
// Given a stall time-out, it also aborts a reply that goes that long without a sign
// of life (the request sent, headers or at least `movingBytes` of body received)
// once its connection is being made: a request still queued for a connection is
// not stalled. A body that trickles in a byte a second holds its connection as
// long as a silent one would, so a trickle is no sign of life.
class CappedReply : public QObject {
    Q_OBJECT
public:
    // Attaches to `reply` (as its child) before any of its body arrives.
    CappedReply(QNetworkReply* reply, qint64 cap, std::chrono::milliseconds stall);

    bool tooLarge() const { return _tooLarge; }
    // The whole body once the reply finished; empty when it was too large.
    QByteArray takeBody();
    bool stalled() const { return _stalled; }

private:
    void _take();
    // False (and the reply refused) when its headers announce more than the cap.
    bool _checkAnnounced();
    void _refuse();
    void _life();
    void _bodyLife(qint64 bytes);
    void _abortSoon();

    QNetworkReply* _reply;
    qint64 _cap;
    QByteArray _body;
    // The body's Content-Encoding undone as it is read (the cap counts what comes out).
    std::unique_ptr<EncodedBody> _encoded;
    bool _tooLarge = false;
    bool _stalled = false;
    // Body bytes since the stall time-out last started over.
    qint64 _movedBytes = 0;
    qint64 _rawBytes = 0;
    QTimer _quiet;
};

CappedReply::CappedReply(QNetworkReply* reply, qint64 cap, std::chrono::milliseconds stall)
    : QObject(reply), _reply(reply), _cap(cap)
{
    reply->setReadBufferSize(pieceBytes);
    _quiet.setSingleShot(true);
    _quiet.setInterval(stall);
    connect(&_quiet, &QTimer::timeout, this, [this] {
        _stalled = true;
        _abortSoon();
    });
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &CappedReply::_life);
    connect(reply, &QNetworkReply::requestSent, this, &CappedReply::_life);
    // The headers only tell whether the body is announced too large. Reading here
    // would drain a reply served from the disk cache before Qt's own step that reads
    // it, and finishes it, comes round: it finds nothing left and never finishes.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        _life();
        _checkAnnounced();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        const qint64 before = _rawBytes;
        _take();
        _bodyLife(_rawBytes - before);
    });
    connect(reply, &QNetworkReply::finished, &_quiet, &QTimer::stop);
}

void CappedReply::_life()
{
    _movedBytes = 0;
    if (_quiet.interval() > 0 && _reply->isRunning()) _quiet.start();
}

void CappedReply::_bodyLife(qint64 bytes)
{
    _movedBytes += bytes;
    if (_movedBytes >= movingBytes) _life();
}

void CappedReply::_abortSoon()
{
    // Aborting inside the reply's own signal would pull it down under its feet;
    // meanwhile it buffers at most one more piece, which nobody reads.
    QMetaObject::invokeMethod(_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool CappedReply::_checkAnnounced()
{
    if (_tooLarge) return false;
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || length.toLongLong() <= _cap) return true;
    _refuse();
    return false;
}

void CappedReply::_refuse()
{
    _tooLarge = true;
    _body = QByteArray();
    _abortSoon();
}

void CappedReply::_take()
{
    // A reply that was cut off is closed, and has nothing more to read.
    if (!_checkAnnounced() || !_reply->isOpen()) return;
    // One byte past the cap is enough to know; the rest is never read. Only what has
    // arrived is asked for: QIODevice::read(n) sets aside n bytes, and the body would
    // keep that room (the cap, megabytes) for a picture of a few kilobytes.
    const qint64 want = std::min(_reply->bytesAvailable(), _cap + 1 - _body.size());
    if (want <= 0) return;
    const QByteArray raw = _reply->read(want);
    if (raw.isEmpty()) return;
    _rawBytes += raw.size();
    if (!_encoded) _encoded = std::make_unique<EncodedBody>(_reply->rawHeader("Content-Encoding"));
    if (_encoded->unpack(raw, _body, _cap - _body.size())) _refuse();
}

QByteArray CappedReply::takeBody()
{
    _take();
    if (_tooLarge) return {};
    // Grown a piece at a time: the room it grew into is let go.
    _body.squeeze();
    return std::exchange(_body, QByteArray());
}

void applyFixedRules(QNetworkRequest& request)
{
    // Set before Qt would add its own agent string, which it then leaves out.
    request.setRawHeader("User-Agent", "quib-app");
    request.setRawHeader("Accept-Language", "en-US");
    // Named here, Qt leaves bodies packed: CappedReply unpacks them within its cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // Manual: cookies are neither sent from nor saved to the manager's jar.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed here, one request per hop, each judged before it is
    // sent. Qt's own following, even the kind that asks first, sends a hop once more
    // for every hop before it (three requests for the last of three hops), and the
    // duplicates' answers mix: now and then the picture ended as an empty answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
}

// Where an answer sends the request on, if it is a redirect (resolved against the
// address that answered); empty otherwise.
QUrl redirectTarget(QNetworkReply* reply)
{
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        break;
    default:
        return {};
    }
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty()) return {};
    return reply->url().resolved(QUrl::fromEncoded(location.trimmed()));
}

// How one request ended, with its reply still there to read.
struct Hop {
    QPointer<QNetworkReply> reply;
    QPointer<CappedReply> body;
    bool finished = false;
};

// Waits for one reply that was just sent, bounded by the rules.
QCoro::Task<Hop> waitFor(QNetworkReply* sent, const Rules& rules,
                         std::chrono::milliseconds deadline, std::stop_token stop)
{
    Hop hop;
    hop.reply = sent;
    // Read as it arrives and cut off past the cap, however busy this thread is.
    hop.body = new CappedReply(sent, rules.maxBytes, rules.stall);
    QPointer<QNetworkReply> reply = hop.reply;
    std::stop_callback callOff(stop, [reply] {
        if (reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    hop.finished = co_await Async::finishedWithin(sent, deadline);
    co_return hop;
}

// Lets a reply go: it gives up its connection, and the disk cache drops what it
// kept of an unfinished body.
void release(QNetworkReply* reply)
{
    if (!reply) return;
    if (reply->isRunning()) reply->abort();
    reply->deleteLater();
}

// Sends `request` (a POST when `postBody` is given) and follows its redirects as
// the rules allow, each hop under the same caps and all within one deadline.
QCoro::Task<Outcome> send(QNetworkAccessManager* to, QNetworkRequest request,
                          std::optional<QByteArray> postBody, Rules rules, std::stop_token stop)
{
    applyFixedRules(request);
    QPointer<QNetworkAccessManager> manager(to);
    QDeadlineTimer deadline(rules.deadline);
    Outcome outcome;
    for (int hops = 0;; ++hops) {
        if (!manager) co_return outcome; // gone
        QNetworkReply* sent = postBody ? manager->post(request, *postBody) : manager->get(request);
        const auto letGo = qScopeGuard([reply = QPointer<QNetworkReply>(sent)] { release(reply); });
        // What is left of the deadline (a negative one is none).
        const auto left = rules.deadline.count() < 0
                              ? rules.deadline
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline.remainingTimeAsDuration());
        const Hop hop = co_await waitFor(sent, rules, left, stop);
        if (stop.stop_requested()) {
            outcome.end = End::cancelled;
            co_return outcome;
        }
        QNetworkReply* reply = hop.reply;
        if (!reply || !hop.body) co_return outcome; // gone
        outcome.url = reply->url();
        if (hop.body->stalled()) {
            outcome.end = End::stalled;
            co_return outcome;
        }
        if (!hop.finished) {
            outcome.end = End::timedOut;
            co_return outcome;
        }
        outcome.body = hop.body->takeBody();
        if (hop.body->tooLarge()) {
            // A body that ended before the abort came through was stored whole.
            if (QAbstractNetworkCache* cache = manager->cache()) cache->remove(reply->url());
            outcome.end = End::tooLarge;
            co_return outcome;
        }
        const QUrl target =
            reply->error() == QNetworkReply::NoError ? redirectTarget(reply) : QUrl();
        if (target.isEmpty()) {
            outcome.end = End::answered;
            outcome.error = reply->error();
            outcome.errorString = reply->errorString();
            outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            co_return outcome;
        }
        if (hops >= rules.redirects.maxHops || !rules.redirects.allowed ||
            !rules.redirects.allowed(target)) {
            outcome.body.clear();
            outcome.end = End::redirectRefused;
            co_return outcome;
        }
        // As browsers do: a POST sent on by 301, 302 or 303 goes on as a GET without
        // its body; 307 and 308 send it on as it was.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (postBody && status != 307 && status != 308) {
            postBody.reset();
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        request.setUrl(target);
    }
}

} // namespace

QCoro::Task<Outcome> get(QNetworkAccessManager* manager, QNetworkRequest request, Rules rules,
                         std::stop_token stop)
{
    return send(manager, std::move(request), std::nullopt, std::move(rules), std::move(stop));
}

QCoro::Task<Outcome> post(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray body,
                          Rules rules)
{
    return send(manager, std::move(request), std::move(body), std::move(rules), {});
}

} // namespace BoundedRequest

#include "bounded_request.moc"
