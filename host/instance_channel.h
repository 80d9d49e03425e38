#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>

// One QUIB per user. The first launch listens on a local socket that only this user
// can reach; a later launch hands its link (or, without one, a request to show the
// window) to it and exits. Whatever arrives on the socket is outside input: it is
// size-limited, must be UTF-8 and must parse as an absolute URL to count as a link.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // A message longer than this (a link plus its verb) is refused unread.
    static constexpr qsizetype maxMessage = 8192;

    explicit InstanceChannel(QString name = defaultName(), QObject* parent = nullptr);

    // The per-user socket: in XDG_RUNTIME_DIR when there is one, else in the
    // temporary folder under the user's name.
    static QString defaultName();

    // Hands `link` (empty: a reopen request) to a running instance. True when one
    // acknowledged it. Blocks for at most `timeoutMs`; only used before the event loop.
    static bool forward(const QString& name, const QString& link, int timeoutMs = 3000);

    // Starts receiving. A socket left behind by a crashed instance is replaced.
    bool listen();
    QString name() const { return _name; }

    // The text of a link as it may arrive from outside, or none when it is not one.
    static std::optional<QUrl> parseLink(const QString& text);

signals:
    // A valid link arrived; the host passes it on and then shows the window.
    void linkReceived(const QUrl& link);
    // A launch without a link (or with text that is no link): show the window.
    void reopenRequested();

private:
    void _accept();
    void _handle(const QByteArray& line);

    QString _name;
    QLocalServer _server;
};
