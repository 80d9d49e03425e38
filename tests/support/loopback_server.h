#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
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
    };
    using Handler = std::function<Reply(const Request&)>;

    LoopbackServer();
    ~LoopbackServer();

    QString baseUrl() const;
    int port() const { return _port; }
    // Replies for a method and path ("GET", "/api/list"); the last set wins.
    void on(const QString& method, const QString& path, Handler handler);
    void on(const QString& method, const QString& path, Reply reply);
    QList<Request> requests() const;
    void clearRequests();

private:
    Reply _dispatch(const Request& request);
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable QMutex _mutex;
    QList<Request> _requests;
    std::map<QString, Handler> _handlers;
};
