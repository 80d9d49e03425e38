#include "api/bounded_request.h"

#include "api/encoded_body.h"
#include "util/reply_wait.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <memory>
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
    // Only the final answer's body reaches here, never a redirect's.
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

// Why a reply was cut short, kept on the reply itself.
constexpr char refusedRedirect[] = "quibRefusedRedirect";

void applyFixedRules(QNetworkRequest& request, const Redirects& redirects)
{
    // Set before Qt would add its own agent string, which it then leaves out.
    request.setRawHeader("User-Agent", "quib-app");
    request.setRawHeader("Accept-Language", "en-US");
    // Named here, Qt leaves bodies packed: CappedReply unpacks them within its cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // Manual: cookies are neither sent from nor saved to the manager's jar.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Every redirect is judged (guardRedirects) before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(redirects.maxHops);
}

void guardRedirects(QNetworkReply* reply, std::function<bool(const QUrl&)> allowed, int maxHops)
{
    // The hops are counted here too: when they go round between two hosts, Qt's own
    // count does not always stop them (seen: 30 hops under a bound of 5).
    auto hops = std::make_shared<int>(0);
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, allowed = std::move(allowed), maxHops, hops](const QUrl& to) {
                         if (++*hops <= maxHops && allowed && allowed(reply->url().resolved(to))) {
                             emit reply->redirectAllowed();
                             return;
                         }
                         reply->setProperty(refusedRedirect, true);
                         // Not inside the reply's own signal (see _abortSoon).
                         QMetaObject::invokeMethod(reply, &QNetworkReply::abort,
                                                   Qt::QueuedConnection);
                     });
}

// Waits for a reply that was just sent, bounded by the rules, and tells how it ended.
QCoro::Task<Outcome> finish(QNetworkReply* sent, Rules rules, std::stop_token stop)
{
    QPointer<QNetworkReply> reply(sent);
    // Whatever ends the wait, the reply lets go of its connection and the disk
    // cache drops what it kept of an unfinished body.
    const auto release = qScopeGuard([reply] {
        if (!reply) return;
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    });
    guardRedirects(reply, std::move(rules.redirects.allowed), rules.redirects.maxHops);
    // Read as it arrives and cut off past the cap, however busy this thread is.
    QPointer<CappedReply> body = new CappedReply(reply, rules.maxBytes, rules.stall);
    std::stop_callback callOff(stop, [reply] {
        if (reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    const bool finished = co_await Async::finishedWithin(reply.data(), rules.deadline);
    Outcome outcome;
    if (stop.stop_requested()) {
        outcome.end = End::cancelled;
        co_return outcome;
    }
    if (!reply || !body) co_return outcome; // gone
    outcome.url = reply->url();
    if (body->stalled()) {
        outcome.end = End::stalled;
        co_return outcome;
    }
    if (!finished) {
        outcome.end = End::timedOut;
        co_return outcome;
    }
    outcome.body = body->takeBody();
    if (body->tooLarge()) {
        // A body that ended before the abort came through was stored whole.
        if (QNetworkAccessManager* manager = reply->manager())
            if (QAbstractNetworkCache* cache = manager->cache()) cache->remove(reply->url());
        outcome.end = End::tooLarge;
        co_return outcome;
    }
    if (reply->property(refusedRedirect).toBool()) {
        outcome.body.clear();
        outcome.end = End::redirectRefused;
        co_return outcome;
    }
    outcome.end = End::answered;
    outcome.error = reply->error();
    outcome.errorString = reply->errorString();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    co_return outcome;
}

} // namespace

QCoro::Task<Outcome> get(QNetworkAccessManager* manager, QNetworkRequest request, Rules rules,
                         std::stop_token stop)
{
    applyFixedRules(request, rules.redirects);
    return finish(manager->get(request), std::move(rules), std::move(stop));
}

QCoro::Task<Outcome> post(QNetworkAccessManager* manager, QNetworkRequest request, QByteArray body,
                          Rules rules)
{
    applyFixedRules(request, rules.redirects);
    return finish(manager->post(request, body), std::move(rules), {});
}

} // namespace BoundedRequest

#include "bounded_request.moc"
