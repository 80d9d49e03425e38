#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

// A real HTTP server on 127.0.0.1 and a free port, on its own thread, with
// scripted replies. Tests point QuibApi at baseUrl().
class LoopbackServer {
public:
    struct Request {
        QString method;
        QString path;
        QString query; // raw query string, in the order sent
        std::multimap<std::string, std::string> headers;
        QByteArray body;
        QByteArray header(const std::string& name) const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;                                  // wait this long before answering
        QList<std::pair<QByteArray, QByteArray>> headers; // extra headers, e.g. Location
        // A body sent in pieces as the client takes them, after `body`: this many
        // filler bytes more (Stream::endless: until the client goes or the server
        // stops). The whole length is declared in Content-Length only when
        // `declareLength` is set; otherwise the body is chunked.
        qint64 streamed = 0;
        bool declareLength = true;
        // After this many bytes of the body (-1: never) nothing more is sent for
        // `stallMs`, and the connection is held open meanwhile.
        qint64 stallAfter = -1;
        int stallMs = 0;
        // With `stallAfter`: past that point one byte every `trickleMs` instead.
        int trickleMs = 0;
    };
    // More than any client reads: a body that never ends, as far as it can tell.
    static constexpr qint64 endless = qint64(1) << 40;
    using Handler = std::function<Reply(const Request&)>;
    // `body` packed as a server packs a reply in the Content-Encoding `encoding`:
    // "gzip", "deflate" (zlib-wrapped) or "raw deflate" (as some servers send it).
    static QByteArray packed(const QByteArray& body, const QByteArray& encoding);

    LoopbackServer();
    ~LoopbackServer();

    QString baseUrl() const;
    int port() const { return _port; }
    // Replies for a method and path ("GET", "/api/list"); the last set wins.
    void on(const QString& method, const QString& path, Handler handler);
    void on(const QString& method, const QString& path, Reply reply);
    QList<Request> requests() const;
    void clearRequests();
    // Body bytes handed to the network so far, over all replies. What a client did
    // not read stays behind in the socket buffers, so this bounds what it read.
    qint64 bytesSent() const { return _bytesSent.load(); }

private:
    Reply _dispatch(const Request& request);
    // Waits up to `ms`, or less when the server stops.
    void _pause(int ms) const;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable QMutex _mutex;
    QList<Request> _requests;
    std::map<QString, Handler> _handlers;
    std::atomic<qint64> _bytesSent{0};
    std::atomic_bool _stopping{false};
};
