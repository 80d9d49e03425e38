#include "instance_channel.h"

#include "records/web_address.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QUtf8StringView>

namespace {
constexpr QByteArrayView openVerb = "open ";
constexpr QByteArrayView reopenVerb = "reopen";
// A client that connects and then says nothing is dropped after this long.
constexpr int idleMs = 5000;
} // namespace

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent), _name(std::move(name))
{
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    _server.setMaxPendingConnections(8);
    connect(&_server, &QLocalServer::newConnection, this, &InstanceChannel::_accept);
}

QString InstanceChannel::defaultName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("quib.socket"));
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QStringLiteral("user");
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quib-%1.socket").arg(user));
}

bool InstanceChannel::forward(const QString& name, const QString& link, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    const QByteArray message = link.isEmpty() ? reopenVerb.toByteArray() + '\n'
                                              : openVerb.toByteArray() + link.toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The answer tells us the instance is alive and took the message, not just that
    // a stale socket file accepted a connection.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    return socket.readLine().startsWith("ok");
}

bool InstanceChannel::listen()
{
    if (_server.listen(_name)) return true;
    if (_server.serverError() != QAbstractSocket::AddressInUseError) return false;
    // Nobody answered forward(), so the socket file is a leftover.
    QLocalServer::removeServer(_name);
    return _server.listen(_name);
}

std::optional<QUrl> InstanceChannel::parseLink(const QString& text)
{
    if (text.isEmpty() || text.size() > maxMessage) return std::nullopt;
    // Browsers open links with a "|", a blank or braces in the query; so do we.
    const QUrl url = WebAddress::parse(text);
    if (url.isEmpty()) return std::nullopt;
    return url;
}

void InstanceChannel::_accept()
{
    while (QLocalSocket* socket = _server.nextPendingConnection()) {
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
        idle->start(idleMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxMessage) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(maxMessage + 1);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            _handle(line.chopped(1));
        });
    }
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
