#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <optional>

class QLocalSocket;

// One QUIB per user. Which process is the instance is decided by a lock file in
// the channel's private folder (see ChannelFolder), never by whether a socket
// answered: a live instance that is busy for a moment keeps its place, and one
// that died leaves a lock that is recognised as stale by its process id. The
// instance listens on a socket beside the lock; a later launch hands its link
// (or, without one, a request to show the window) to it and exits.
//
// Whatever arrives on the socket is outside input: only this user's processes
// are heard, a message is size-limited, must be UTF-8 and must parse as an
// absolute URL to count as a link, and only a few connections are held at once.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // The longest link a launch hands over, in bytes of UTF-8 (for the plain ASCII
    // links browsers pass on, its characters). A longer one is refused at once with
    // a message saying so, by the launch and by the instance alike.
    static constexpr qsizetype maxLinkBytes = 8000;
    // A message longer than this (a link plus its verb) is refused unread.
    static constexpr qsizetype maxMessage = 8192;
    static_assert(maxLinkBytes + 16 < maxMessage, "a link and its verb fit in a message");
    // Connections held open at once; any beyond are closed on arrival, so a flood
    // cannot use up the descriptors (which would close the channel for good).
    static constexpr int maxOpen = 16;
    // Messages kept while delivery has not started; older ones are dropped first.
    static constexpr int maxQueued = 32;

    struct Timing {
        // How long a launch waits for a live instance to take its message. The
        // message is sent once and the answer awaited on that one connection, so
        // an instance that was only busy acts on it once, late, not once per try.
        int giveUpMs = 15000;
        // Pause before connecting again when no connection could be made (the
        // instance is between taking the lock and listening) or it was dropped.
        int retryMs = 250;
    };

    enum class Claim {
        Owner,            // this process is the instance now
        Forwarded,        // the running instance took the message
        Refused,          // the link is longer than any instance takes; nothing was sent
        OwnerUnreachable, // an instance lives but did not take it in time
        Failed,           // no lock could be taken or the socket is not ours
    };

    // Refused: the instance answered that it will not act on the message.
    enum class Forward { Delivered, Refused, NoAnswer, WrongPeer };

    // `folder`: a private folder (ChannelFolder::locate) for the socket and lock.
    explicit InstanceChannel(const QString& folder, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Becomes the instance, or hands `link` (empty: a reopen request) to the one
    // that runs. Blocks for at most about `timing.giveUpMs`: only used before the
    // event loop. After Refused, OwnerUnreachable or Failed, errorString() says why.
    Claim claim(const QString& link, const Timing& timing);
    Claim claim(const QString& link);
    QString errorString() const { return _error; }
    bool isListening() const { return _server.isListening(); }

    // Messages that arrived before this are delivered now, in order; later ones
    // as they come. Until then they are answered and kept, so a launch during
    // the instance's start-up is not kept waiting or lost.
    void startDelivery();

    QString socketPath() const { return _socketPath; }
    QString lockPath() const { return _lock.fileName(); }

    // Hands `link` (empty: a reopen request) to the instance listening on
    // `socketPath`. Blocks for at most `timeoutMs`. WrongPeer: the socket is
    // served by another user, who is told nothing.
    static Forward forward(const QString& socketPath, const QString& link, int timeoutMs = 3000);

    // The text of a link as it may arrive from outside, or none when it is not one
    // (or longer than maxLinkBytes).
    static std::optional<QUrl> parseLink(const QString& text);

signals:
    // A valid link arrived; the host passes it on and then shows the window.
    void linkReceived(const QUrl& link);
    // A launch without a link (or with text that is no link): show the window.
    void reopenRequested();

private:
    bool _listen();
    void _accept();
    void _read(QLocalSocket* socket);
    static void _refuse(QLocalSocket* socket);
    void _handle(const QByteArray& line);
    void _deliverQueued();

    QString _socketPath;
    QString _error;
    int _open = 0;
    bool _delivering = false;
    QList<QByteArray> _queued;
    QTimer _watch;
    // Declared after the lock, so the socket is closed before the lock is let go.
    QLockFile _lock;
    QLocalServer _server;
};
