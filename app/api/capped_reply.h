#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class EncodedBody;

class QNetworkReply;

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
    // What Qt may buffer beyond what was moved out.
    static constexpr qint64 pieceBytes = 256 * 1024;
    // The body bytes that must arrive within a stall time-out to count as moving.
    static constexpr qint64 movingBytes = 4 * 1024;

    // Attaches to `reply` (as its child) before any of its body arrives.
    CappedReply(QNetworkReply* reply, qint64 cap);
    ~CappedReply() override;

    static CappedReply* of(QNetworkReply* reply);

    qint64 cap() const { return _cap; }
    bool tooLarge() const { return _tooLarge; }
    // The whole body once the reply finished; empty when it was too large.
    QByteArray takeBody();
    void setStallTimeout(std::chrono::milliseconds timeout);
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
