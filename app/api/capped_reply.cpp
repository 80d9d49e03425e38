#include "api/capped_reply.h"

#include "api/encoded_body.h"

#include <QNetworkReply>
#include <QNetworkRequest>

CappedReply::CappedReply(QNetworkReply* reply, qint64 cap)
    : QObject(reply), _reply(reply), _cap(cap)
{
    reply->setReadBufferSize(pieceBytes);
    _quiet.setSingleShot(true);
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

CappedReply::~CappedReply() = default;

CappedReply* CappedReply::of(QNetworkReply* reply)
{
    return reply ? reply->findChild<CappedReply*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CappedReply::setStallTimeout(std::chrono::milliseconds timeout)
{
    _quiet.setInterval(timeout);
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
    // One byte past the cap is enough to know; the rest is never read.
    const QByteArray raw = _reply->read(_cap + 1 - _body.size());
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
    return std::exchange(_body, QByteArray());
}
