/*
 * Serves scripted HTTP replies over a real loopback socket. The constructor routes GET and POST
 * requests to one handler, which copies the request, lets _dispatch() record it and find the
 * reply, and sends the body whole or piece by piece. That handler runs on the server's threads
 * while the test calls on() and requests() from its own, so the request list and the handler map
 * share a mutex, and the stop flag and byte count are atomic.
 */
#include "loopback_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>

QByteArray LoopbackServer::Request::header(const std::string& name) const
{
    // Header names are matched without regard to case, as HTTP has it. The first match wins, and a
    // missing header gives an empty array.
    for (const auto& [key, value] : headers) {
        if (QString::fromStdString(key).compare(QString::fromStdString(name),
                                                Qt::CaseInsensitive) == 0)
            return QByteArray::fromStdString(value);
    }
    return {};
}

LoopbackServer::LoopbackServer() : _server(std::make_unique<httplib::Server>())
{
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        Request request;
        request.method = QString::fromStdString(req.method);
        request.path = QString::fromStdString(req.path);
        // Cut from the raw target, so percent-escapes stay as the client sent them.
        const auto q = req.target.find('?');
        if (q != std::string::npos)
            request.query = QString::fromStdString(req.target.substr(q + 1));
        for (const auto& h : req.headers)
            request.headers.insert(h);
        request.body = QByteArray::fromStdString(req.body);
        const Reply reply = _dispatch(request);
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name.toStdString(), value.toStdString());
        // A stallAfter of 0 is a stall before the first byte, so only negative values take this
        // short way.
        if (reply.streamed == 0 && reply.stallAfter < 0) {
            _bytesSent += reply.body.size();
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        const qint64 total = reply.body.size() + reply.streamed;
        // Each piece is what the socket takes: a client that stops reading stops the
        // server here, as it would a real one.
        auto piece = [this, reply, total](size_t offset, httplib::DataSink& sink) {
            const qint64 at = qint64(offset);
            // Returning false makes httplib give up the transfer.
            if (at >= total || _stopping) return false;
            const bool past = reply.stallAfter >= 0 && at >= reply.stallAfter;
            if (past) {
                _pause(reply.trickleMs > 0 ? reply.trickleMs : reply.stallMs);
                if (_stopping) return false;
            }
            // With a 100-byte body, nothing streamed and stallAfter 40, the first piece is cut
            // from 100 to 40 bytes. The next call starts at 40, waits, and sends the other 60, or
            // a single byte if trickleMs is set.
            qint64 size = std::min<qint64>(past && reply.trickleMs > 0 ? 1 : 64 * 1024, total - at);
            if (reply.stallAfter > at) size = std::min(size, reply.stallAfter - at);
            QByteArray bytes;
            if (at < reply.body.size()) bytes = reply.body.mid(at, size);
            // Zeros make up what the body does not cover: with 100 body bytes and 1000 streamed,
            // one piece carries the 100 and then 1000 zeros.
            bytes.append(QByteArray(size - bytes.size(), '\0'));
            if (!sink.write(bytes.constData(), size_t(bytes.size()))) return false;
            _bytesSent += bytes.size();
            // A chunked body has no declared length to end it, so the sink must be told.
            if (at + size >= total && !reply.declareLength) sink.done();
            return true;
        };
        const std::string type = reply.contentType.toStdString();
        if (reply.declareLength)
            res.set_content_provider(size_t(total), type,
                                     [piece](size_t offset, size_t, httplib::DataSink& sink) {
                                         return piece(offset, sink);
                                     });
        else
            res.set_chunked_content_provider(type, piece);
    };
    _server->Get(".*", handle);
    _server->Post(".*", handle);
    // Binding comes before the thread starts, so the port is known to the constructor; listening
    // then blocks that thread until stop().
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    // Raised before stop() so that a stalled or endless body breaks off, within about 10 ms, and
    // the join need not wait it out.
    _stopping = true;
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

void LoopbackServer::_pause(int ms) const
{
    for (int waited = 0; waited < ms && !_stopping; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

QString LoopbackServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void LoopbackServer::on(const QString& method, const QString& path, Handler handler)
{
    QMutexLocker lock(&_mutex);
    _handlers[method + QLatin1Char(' ') + path] = std::move(handler);
}

void LoopbackServer::on(const QString& method, const QString& path, Reply reply)
{
    on(method, path, [reply](const Request&) { return reply; });
}

QByteArray LoopbackServer::packed(const QByteArray& body, const QByteArray& encoding)
{
    // zlib picks the wrapper from this number: 31 writes gzip, 15 writes zlib, and -15 writes bare
    // deflate data, which any other encoding name gets too.
    const int windowBits = encoding == "gzip" ? 15 + 16 : encoding == "deflate" ? 15 : -15;
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound() gives the largest possible output, so one deflate() call with Z_FINISH is
    // enough; the array is cut to the real size afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QList<LoopbackServer::Request> LoopbackServer::requests() const
{
    QMutexLocker lock(&_mutex);
    return _requests;
}

void LoopbackServer::clearRequests()
{
    QMutexLocker lock(&_mutex);
    _requests.clear();
}

LoopbackServer::Reply LoopbackServer::_dispatch(const Request& request)
{
    // The handler is copied out under the lock and run after it is released, so it may call on()
    // or requests() itself without deadlocking.
    Handler handler;
    {
        QMutexLocker lock(&_mutex);
        _requests.append(request);
        auto it = _handlers.find(request.method + QLatin1Char(' ') + request.path);
        if (it != _handlers.end()) handler = it->second;
    }
    // The request is already on record here, so tests also see calls to paths without a script.
    if (!handler) return Reply{404, R"({"error":{"message":"Not found."}})"};
    return handler(request);
}
