#include "instance_channel.h"

#include "records/web_address.h"
#include "util/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QUtf8StringView>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr QByteArrayView openVerb = "open ";
constexpr QByteArrayView reopenVerb = "reopen";
// A client that connects and then says nothing is dropped after this long.
constexpr int idleMs = 5000;
// How often the instance checks that it still listens (the system can close a
// listening socket under it, e.g. when it runs out of descriptors).
constexpr int watchMs = 5000;

// Whether the other end of a local socket runs as this user. The socket's folder
// is private, but a socket of the wrong user must still never be spoken to.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

int remaining(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(0, deadline.remainingTime()));
}
} // namespace

InstanceChannel::InstanceChannel(const QString& folder, QObject* parent)
    : QObject(parent), _socketPath(QDir(folder).filePath(QStringLiteral("quib.socket"))),
      _lock(QDir(folder).filePath(QStringLiteral("quib.lock")))
{
    // Stale only when its process is gone: an instance may run for months.
    _lock.setStaleLockTime(0);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    _server.setMaxPendingConnections(8);
    connect(&_server, &QLocalServer::newConnection, this, &InstanceChannel::_accept);
    _watch.setInterval(watchMs);
    connect(&_watch, &QTimer::timeout, this, [this]() {
        if (!_server.isListening()) _listen();
    });
}

InstanceChannel::~InstanceChannel()
{
    _watch.stop();
    _server.close();
}

InstanceChannel::Claim InstanceChannel::claim(const QString& link)
{
    return claim(link, Timing{});
}

InstanceChannel::Claim InstanceChannel::claim(const QString& link, const Timing& timing)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (_lock.tryLock(0)) {
            if (!_listen())
                qCWarning(lcHost).noquote()
                    << "cannot listen for links on" << _socketPath << ":" << _server.errorString();
            _watch.start();
            return Claim::Owner;
        }
        if (_lock.error() != QLockFile::LockFailedError) {
            _error = QStringLiteral("cannot create the lock file %1").arg(_lock.fileName());
            return Claim::Failed;
        }
        // Known at once, so said at once: waiting for the instance would not help.
        if (const qsizetype length = link.toUtf8().size(); length > maxLinkBytes) {
            _error = QStringLiteral("the link is %1 bytes long, and QUIB opens links of at most "
                                    "%2; nothing was sent to the running QUIB.")
                         .arg(length)
                         .arg(maxLinkBytes);
            return Claim::Refused;
        }
        // A live instance holds the lock. It answers once its event loop runs; until
        // then, keep asking. It is never replaced while it lives.
        const int left = std::max(1, timing.giveUpMs - int(waited.elapsed()));
        switch (forward(_socketPath, link, left)) {
        case Forward::Delivered:
            return Claim::Forwarded;
        case Forward::Refused:
            _error = QStringLiteral("the running QUIB refused the link as too long (at most %1 "
                                    "bytes); nothing was opened.")
                         .arg(maxLinkBytes);
            return Claim::Refused;
        case Forward::WrongPeer:
            _error = QStringLiteral("%1 is served by another user; nothing was sent to it")
                         .arg(_socketPath);
            return Claim::Failed;
        case Forward::NoAnswer:
            break;
        }
        if (waited.elapsed() >= timing.giveUpMs) {
            qint64 pid = 0;
            QString host;
            QString application;
            _lock.getLockInfo(&pid, &host, &application);
            _error = QStringLiteral("QUIB is already running (process %1) but did not answer "
                                    "within %2 s; not starting a second one. Try again once it "
                                    "responds.")
                         .arg(pid)
                         .arg(timing.giveUpMs / 1000.0);
            return Claim::OwnerUnreachable;
        }
        QThread::msleep(ulong(timing.retryMs));
    }
}

bool InstanceChannel::_listen()
{
    // Only the holder of the lock gets here, so a socket file in its place was
    // left by an instance that died.
    QLocalServer::removeServer(_socketPath);
    return _server.listen(_socketPath);
}

void InstanceChannel::startDelivery()
{
    _delivering = true;
    // Queued, so whoever called this has finished setting up before the first one.
    if (!_queued.isEmpty())
        QMetaObject::invokeMethod(this, &InstanceChannel::_deliverQueued, Qt::QueuedConnection);
}

void InstanceChannel::_deliverQueued()
{
    while (!_queued.isEmpty())
        _handle(_queued.takeFirst());
}

InstanceChannel::Forward InstanceChannel::forward(const QString& socketPath, const QString& link,
                                                  int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remaining(deadline))) return Forward::NoAnswer;
    if (!peerIsThisUser(socket.socketDescriptor())) return Forward::WrongPeer;
    const QByteArray message = link.isEmpty() ? reopenVerb.toByteArray() + '\n'
                                              : openVerb.toByteArray() + link.toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(remaining(deadline))) return Forward::NoAnswer;
    // The answer tells us the instance is alive and took the message, not just that
    // the system accepted a connection.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(remaining(deadline))) return Forward::NoAnswer;
    }
    return socket.readLine().startsWith("ok") ? Forward::Delivered : Forward::Refused;
}

std::optional<QUrl> InstanceChannel::parseLink(const QString& text)
{
    if (text.isEmpty() || text.toUtf8().size() > maxLinkBytes) return std::nullopt;
    // Browsers open links with a "|", a blank or braces in the query; so do we.
    const QUrl url = WebAddress::parse(text);
    if (url.isEmpty()) return std::nullopt;
    return url;
}

void InstanceChannel::_accept()
{
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        if (_open >= maxOpen || !peerIsThisUser(socket->socketDescriptor())) {
            delete socket;
            continue;
        }
        ++_open;
        connect(socket, &QObject::destroyed, this, [this]() { --_open; });
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(idleMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { _read(socket); });
    }
}

void InstanceChannel::_read(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxMessage) _refuse(socket);
        return;
    }
    const QByteArray line = socket->readLine(maxMessage + 1);
    if (!line.endsWith('\n')) {
        _refuse(socket);
        return;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!_delivering) {
        _queued.append(line.chopped(1));
        while (_queued.size() > maxQueued)
            _queued.removeFirst();
        return;
    }
    _handle(line.chopped(1));
}

void InstanceChannel::_refuse(QLocalSocket* socket)
{
    // Told, rather than dropped: the launch says so at once instead of waiting for
    // an answer that would never come. The rest of the message is never read.
    disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->write("refused: too long\n");
    socket->flush();
    socket->disconnectFromServer();
}

void InstanceChannel::_handle(const QByteArray& line)
{
    if (line == reopenVerb) {
        emit reopenRequested();
        return;
    }
    if (line.startsWith(openVerb)) {
        const QByteArray text = line.mid(openVerb.size());
        if (QUtf8StringView(text).isValidUtf8()) {
            if (const std::optional<QUrl> link = parseLink(QString::fromUtf8(text))) {
                emit linkReceived(*link);
                return;
            }
        }
        // Asked to open something, the user expects QUIB to come up even when the
        // text names nothing it can open.
        emit reopenRequested();
    }
}
