#pragma once

#include "faults.h"
#include "item_store.h"
#include "remote_fetch.h"
#include "request_log.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <mutex>
#include <random>

struct Options;

class GuardedServer;

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// The service's HTTP interface on 127.0.0.1: the JSON API under /api, the
// pictures under /p and a small page per item under /i.
class Service {
public:
    // The largest picture the service takes, decoded.
    static constexpr qint64 maxImageBytes = 10'485'760;

    Service(const Options& options, ItemStore& store);
    ~Service();

    // Binds 127.0.0.1 on the configured port (0: a free one). Returns the port, or
    // -1 with the reason in `error`.
    int bind(QString* error);
    // Serves until stop() is called from another thread.
    void run();
    void stop();
    QString baseUrl() const;

private:
    void _routes();
    QJsonObject _itemJson(const ItemStore::Item& item) const;
    void _list(const httplib::Request& req, httplib::Response& res);
    void _random(const httplib::Request& req, httplib::Response& res);
    void _item(const httplib::Request& req, httplib::Response& res);
    void _submit(const httplib::Request& req, httplib::Response& res);
    void _upload(const httplib::Request& req, httplib::Response& res);
    void _picture(const httplib::Request& req, httplib::Response& res);
    void _page(const httplib::Request& req, httplib::Response& res);

    ItemStore& _store;
    std::unique_ptr<GuardedServer> _server;
    RequestLog _log;
    Faults _faults;
    RemoteFetch _fetch;
    int _requestedPort;
    QString _requestLogPath;
    int _port = -1;
    std::mt19937_64 _rng;
    std::mutex _rngMutex;
};
