// The reference service, run as the real program and spoken to over HTTP.
#include "loopback_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One running quib-refservice with its own data directory and request log.
class RunningService {
public:
    // Starts the program and returns once its port is known and a client is set up for it. `extra`
    // is appended to the common arguments. The QVERIFY checks return from the constructor at the
    // first failure, which also marks the running test as failed.
    explicit RunningService(QStringList extra = {}, const QString& dataDir = {})
    {
        // Without `dataDir` the data lives in the temporary directory and goes away with this
        // object. A caller that passes its own path can start a second service on the same data,
        // as seedsOnceAndKeepsItems() does.
        _data = dataDir.isEmpty() ? _dir.filePath("data") : dataDir;
        const QString portFile = _dir.filePath("port");
        // Port 0 leaves the choice to the system, so several services can run side by side. The
        // program reports the port it got through the port file.
        QStringList args{"--port",        "0",      "--data",        _data,
                         "--port-file",   portFile, "--request-log", logPath(),
                         "--random-seed", "7"};
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationDirPath() + "/quib-refservice", args + extra);
        QVERIFY2(_process.waitForStarted(5000), qPrintable(_process.errorString()));
        // The size is checked rather than the existence, because a file can exist for a moment
        // before anything is written to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(portFile).size() > 0, 10000);
        QFile file(portFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        _port = file.readAll().trimmed().toInt();
        QVERIFY(_port > 0);
        _client = std::make_unique<httplib::Client>("127.0.0.1", _port);
        // Bounds the wait for a reply: a service that hangs gives an empty Result instead of a
        // hung test.
        _client->set_read_timeout(std::chrono::seconds(20));
    }
    ~RunningService()
    {
        // Asks the process to end, and kills it if it is still there after 5 seconds. The last
        // wait collects a killed process, so it is gone before the members, and with them the
        // temporary directory, are destroyed.
        _process.terminate();
        if (!_process.waitForFinished(5000)) _process.kill();
        _process.waitForFinished(5000);
    }

    httplib::Client& http() { return *_client; }
    int port() const { return _port; }
    // The most memory the service has held at once, in bytes.
    qint64 peakMemory() const
    {
        // Linux keeps the peak resident size in this file, and it does not fall when memory is
        // given back. Growth between two readings therefore shows even a short spike, but an
        // earlier, higher peak would hide a later one.
        QFile status(QStringLiteral("/proc/%1/status").arg(_process.processId()));
        if (!status.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The value is in kB: "VmHWM:   5120 kB" loses its first six characters, is trimmed to
            // "5120 kB", and its first word times 1024 gives 5242880.
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
        return -1;
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    QString logPath() const { return _dir.filePath("requests.log"); }
    QString dataDir() const { return _data; }
    // Reads the whole log again on each call. The text after the last newline is empty and is
    // skipped, so last() is the latest entry.
    QStringList logLines() const
    {
        QFile file(logPath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    // Declared first and so destroyed last, after the process and the client that depend on files
    // or a service in it.
    QTemporaryDir _dir;
    QString _data;
    QProcess _process;
    int _port = 0;
    std::unique_ptr<httplib::Client> _client;
};

// A failed request, a body that is not JSON and a body that is not an object all give an empty
// object. Lookups on it yield default values, so a caller's comparison fails instead of crashing.
QJsonObject json(const httplib::Result& result)
{
    return result ? QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object()
                  : QJsonObject{};
}

// Reads the shape {"error": {"message": "..."}}. Any other shape gives an empty string, which the
// cases treat as a missing message.
QString errorMessage(const httplib::Result& result)
{
    return json(result).value("error").toObject().value("message").toString();
}

// The eight-byte PNG signature followed by filler, which is not a picture that can be decoded.
// `size` counts the signature, so 64 means 8 bytes of signature and 56 of filler; it must be at
// least 8.
QByteArray pictureOf(qsizetype size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n");
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

httplib::Result postJson(httplib::Client& http, const char* path, const QJsonObject& body)
{
    return http.Post(path, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                     "application/json");
}

// A real PNG: one of the service's own sample pictures.
QByteArray samplePng(httplib::Client& http)
{
    // 100 is the largest page the service accepts, so one request covers the 45 seeded items.
    const QJsonArray items = json(http.Get("/api/list?per_page=100")).value("items").toArray();
    for (const QJsonValue& item : items) {
        const QJsonObject object = item.toObject();
        if (object.value("url").toString().endsWith(".png")) {
            // The item carries an absolute address, while the client is already bound to the host
            // and port, so only the path is passed on.
            const QUrl image(object.value("image_url").toString());
            return QByteArray::fromStdString(http.Get(image.path().toStdString())->body);
        }
    }
    // Empty when no listed item ends in .png; submit() checks the size before it relies on the
    // picture.
    return {};
}

// A TCP connection to 127.0.0.1:`port` made from the loopback address `from`
// (the whole of 127/8 is this machine), or -1.
int connectFrom(const char* from, int port)
{
    // The caller owns the returned descriptor and has to close it. Binding to `from` before
    // connecting makes the service see that address as the peer; the local port stays 0, so the
    // system picks one.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // The descriptor is tested first, so bind and connect are skipped when there is no socket.
    // When either of them fails, the socket is closed here and the caller has nothing to clean up.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// The status line of a GET sent from `from`, or nothing after a few seconds.
QByteArray statusLineOfGet(const char* from, int port, const char* path)
{
    const int fd = connectFrom(from, port);
    if (fd < 0) return {};
    const QByteArray request =
        QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray reply;
    pollfd entry{fd, POLLIN, 0};
    char buffer[4096];
    // The 5 seconds apply to each wait, not to the whole reply. Reading stops as soon as the first
    // line is complete, since nothing after it is needed.
    while (!reply.contains("\r\n") && ::poll(&entry, 1, 5000) > 0) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the service closed the connection, a negative value that reading failed;
        // neither will bring more bytes.
        if (got <= 0) break;
        reply.append(buffer, got);
    }
    ::close(fd);
    return reply.left(reply.indexOf("\r\n"));
}

// Clients that open their connections and then send a request a byte at a time,
// one every 200 ms, for as long as the service keeps the connection; with
// `reconnect`, one that is dropped connects again at once and starts over.
class SlowClients {
public:
    // The connections are made on the caller's thread, so they have been attempted by the time the
    // constructor returns. One that failed is kept as -1 and counts as closed in the first pass,
    // or is tried again with `reconnect`.
    SlowClients(int count, int port, bool reconnect = false)
    {
        for (int i = 0; i < count; ++i)
            _sockets.push_back(connectFrom("127.0.0.1", port));
        _thread = std::thread([this, port, reconnect] {
            // The text ends inside a header value with no line end. Each further 'a' only
            // lengthens that value, so the headers are never complete and the service cannot begin
            // to answer the request.
            const QByteArray start = "GET /api/list HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            for (int fd : _sockets)
                ::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL);
            std::vector<bool> closed(_sockets.size(), false);
            while (!_stop) {
                int count = 0;
                // One pass gives each open connection one byte and then sleeps, so the 200 ms lie
                // between passes and not between sockets.
                for (size_t i = 0; i < _sockets.size(); ++i) {
                    if (!closed[i]) {
                        char byte = 'a';
                        pollfd entry{_sockets[i], POLLIN, 0};
                        // Readable here means the service closed (or answered) it.
                        if (_sockets[i] < 0 || ::poll(&entry, 1, 0) > 0 ||
                            ::send(_sockets[i], &byte, 1, MSG_NOSIGNAL) < 0)
                            closed[i] = true;
                    }
                    // If the new connection fails too, -1 is stored, the send on it has no effect,
                    // and the next pass tries again. The mark is cleared before it is counted, so
                    // closed() stays 0 with `reconnect` and reconnects() tells how often a client
                    // was dropped.
                    if (closed[i] && reconnect) {
                        if (_sockets[i] >= 0) ::close(_sockets[i]);
                        _sockets[i] = connectFrom("127.0.0.1", port);
                        ::send(_sockets[i], start.constData(), size_t(start.size()), MSG_NOSIGNAL);
                        closed[i] = false;
                        ++_reconnects;
                    }
                    count += closed[i] ? 1 : 0;
                }
                // Stored once a pass is complete, so a reader on the test's thread does not see a
                // half-finished count.
                _closed = count;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    ~SlowClients()
    {
        // The thread has to end before the sockets are closed: it writes to them and, with
        // `reconnect`, replaces them. It notices the flag after its current pass and sleep.
        _stop = true;
        _thread.join();
        for (int fd : _sockets)
            if (fd >= 0) ::close(fd);
    }
    // How many of them the service has closed (and, with `reconnect`, how often).
    int closed() const { return _closed; }
    int reconnects() const { return _reconnects; }

private:
    std::vector<int> _sockets;
    // Shared between the test's thread and the worker, hence atomic. The socket list needs no
    // lock, because the worker has it to itself from its start until the join.
    std::atomic<bool> _stop = false;
    std::atomic<int> _closed = 0;
    std::atomic<int> _reconnects = 0;
    std::thread _thread;
};

// An upstream server that answers every request with a status line and then
// trickles its headers, a byte every 200 ms, without ever finishing them.
class TricklingSource {
public:
    TricklingSource()
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof address;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 8);
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The bind asked for port 0, and getsockname() has replaced it with the port the system
        // chose. The socket is already listening, so a client can connect before the thread
        // reaches its first accept.
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] {
            pollfd entry{_listener, POLLIN, 0};
            while (!_stop) {
                // Waits at most 100 ms at a time so that the loop looks at `_stop`. A plain
                // blocking accept would keep the destructor waiting in join() if nobody connected.
                if (::poll(&entry, 1, 100) <= 0) continue;
                const int fd = ::accept(_listener, nullptr, nullptr);
                ::send(fd, "HTTP/1.1 200 OK\r\nX-Slow: ", 26, MSG_NOSIGNAL);
                // Goes on until the client gives up, which makes the send fail, or until the
                // object is destroyed. One connection is served at a time; others wait in the
                // listen queue.
                while (!_stop && ::send(fd, "a", 1, MSG_NOSIGNAL) == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                ::close(fd);
            }
        });
    }
    ~TricklingSource()
    {
        // The listener is closed after the join, because the thread polls it until it ends.
        _stop = true;
        _thread.join();
        ::close(_listener);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/slow.png").arg(_port); }

private:
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop = false;
    std::thread _thread;
};

// `size` bytes of zeros, gzip-compressed: a small body that stands for a large one.
QByteArray gzippedZeros(qint64 size)
{
    // Needs bash, head and gzip on the machine that runs the tests. The zeros go through a pipe,
    // so the test itself only holds the compressed result.
    QProcess gzip;
    gzip.start("bash", {"-c", QStringLiteral("head -c %1 /dev/zero | gzip -c").arg(size)});
    gzip.waitForFinished(60000);
    return gzip.readAllStandardOutput();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and that order matters for the shared
// service. The list, newest-first and random cases count on exactly 45 items with ids 1 to 45, so
// they have to stay ahead of upload() and submit(), which add more. Cases that need other options
// or a fresh process start their own RunningService.
class TestRefService : public QObject {
    Q_OBJECT

    std::unique_ptr<RunningService> _service; // 45 items, shared by the read-only cases

private slots:
    void initTestCase()
    {
        // A service that drops a request mid-body must fail the send, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        _service = std::make_unique<RunningService>(QStringList{"--seed-count", "45"});
        QVERIFY(_service->http().is_valid());
    }
    void cleanupTestCase() { _service.reset(); }

    void list_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        // Here has_more tells whether items remain after page times per_page. With 45 items, 1 x 1
        // leaves 44, so it is true; 2 x 30 passes the end after the 15 items left from page 1, so
        // it is false; 1 x 45 ends exactly on the last item and is false too.
        QTest::newRow("total probe") << "page=1&per_page=1" << 200 << 1 << true;
        QTest::newRow("defaults") << "" << 200 << 30 << true;
        QTest::newRow("last partial page") << "page=2&per_page=30" << 200 << 15 << false;
        QTest::newRow("exactly all") << "page=1&per_page=45" << 200 << 45 << false;
        QTest::newRow("most per page") << "per_page=100" << 200 << 45 << false;
        QTest::newRow("past the end") << "page=9&per_page=10" << 200 << 0 << false;
        // Values outside 1 to 100 are refused, not clamped: 100 passes in the row above, while 0,
        // 101 and -1 give 400.
        QTest::newRow("per_page zero") << "per_page=0" << 400 << 0 << false;
        QTest::newRow("per_page 101") << "per_page=101" << 400 << 0 << false;
        QTest::newRow("negative") << "per_page=-1" << 400 << 0 << false;
        QTest::newRow("page zero") << "page=0" << 400 << 0 << false;
        QTest::newRow("fraction") << "page=1.5" << 400 << 0 << false;
        // A valid per_page does not make up for a bad page, and an empty value is an error, not a
        // request for the default.
        QTest::newRow("not a number") << "page=abc&per_page=10" << 400 << 0 << false;
        QTest::newRow("empty") << "page=&per_page=10" << 400 << 0 << false;
    }
    void list()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        const auto result = _service->http().Get(("/api/list?" + query).toStdString());
        QVERIFY(result);
        QCOMPARE(result->status, status);
        // Checked before the status is looked at, so error replies have to be JSON as well.
        QCOMPARE(QByteArray::fromStdString(result->get_header_value("Content-Type")),
                 QByteArray("application/json"));
        if (status != 200) {
            QVERIFY(!errorMessage(result).isEmpty());
            return;
        }
        const QJsonObject page = json(result);
        QCOMPARE(page.value("items").toArray().size(), count);
        // The fallback is the opposite of what is expected, so a reply with no has_more, or with
        // one that is not a boolean, fails instead of passing by default.
        QCOMPARE(page.value("has_more").toBool(!hasMore), hasMore);
        QCOMPARE(page.value("total").toInteger(), 45);
    }

    void itemsAreNewestFirstWithTheirAddresses()
    {
        const auto result = _service->http().Get("/api/list?page=1&per_page=100");
        const QJsonArray items = json(result).value("items").toArray();
        QCOMPARE(items.size(), 45);
        const QString base = _service->baseUrl();
        // Starts at the largest value so that the first item passes. The strict comparison below
        // also rules out the same id twice.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            const qint64 id = item.value("id").toInteger();
            QVERIFY(id < previous);
            previous = id;
            const QString image = base + "/p/" + QString::number(id);
            const QString page = base + "/i/" + QString::number(id);
            QCOMPARE(item.value("image_url").toString(), image);
            QCOMPARE(item.value("page_url").toString(), page);
            QCOMPARE(item.value("markdown").toString(), "[![QUIB](" + image + ")](" + page + ")");
            // The url is the image address plus an extension, such as /p/7.png next to /p/7.
            QVERIFY(item.value("url").toString().startsWith(image + "."));
            const QString created = item.value("created_at").toString();
            QVERIFY2(created.endsWith('Z'), qPrintable(created));
            const QDateTime time = QDateTime::fromString(created, Qt::ISODateWithMs);
            QVERIFY(time.isValid());
            QCOMPARE(time.timeSpec(), Qt::UTC);
        }
    }

    void randomAndSingleItems()
    {
        QSet<qint64> seen;
        // A fixed pick would leave one id in the set after 40 draws. Asking for more than 5
        // different ones out of 45 leaves ample room for repeats.
        for (int i = 0; i < 40; ++i) {
            const auto result = _service->http().Get("/api/bot");
            QVERIFY(result);
            QCOMPARE(result->status, 200);
            const qint64 id = json(result).value("item").toObject().value("id").toInteger();
            QVERIFY(id >= 1 && id <= 45);
            seen.insert(id);
        }
        QVERIFY2(seen.size() > 5, "the pick is not random");

        const auto found = _service->http().Get("/api/item/7");
        QCOMPARE(found->status, 200);
        QCOMPARE(json(found).value("item").toObject().value("id").toInteger(), 7);
        // An id that cannot exist is answered like one that is merely absent, with 404 and not
        // 400. 9223372036854775808 is one more than a signed 64-bit number can hold, so it must
        // not wrap round to some other id.
        for (const char* path :
             {"/api/item/4600", "/api/item/abc", "/api/item/0", "/api/item/99999999999999999999999",
              "/api/item/9223372036854775808", "/api/nothing"}) {
            const auto missing = _service->http().Get(path);
            QCOMPARE(missing->status, 404);
            QVERIFY2(!errorMessage(missing).isEmpty(), path);
        }
    }

    void emptyServiceHasNoRandomItem()
    {
        // The shared service has items, so the empty case needs a process of its own.
        RunningService empty({"--seed-count", "0"});
        const auto result = empty.http().Get("/api/bot");
        QCOMPARE(result->status, 404);
        QVERIFY(!errorMessage(result).isEmpty());
        QCOMPARE(json(empty.http().Get("/api/list")).value("total").toInteger(), 0);
    }

    // Ids as long as they come: the item and its picture are found by them.
    void idsCanStartHigh()
    {
        // Two items from this first id take the last two values of a signed 64-bit integer, so a
        // third would have no id left. Numbers of this size also show up any detour through a
        // double, which is exact only up to 2 to the power of 53.
        RunningService high({"--seed-count", "2", "--first-id", "9223372036854775806"});
        const QJsonArray items = json(high.http().Get("/api/list")).value("items").toArray();
        QList<qint64> ids;
        for (const QJsonValue& item : items)
            ids.append(item.toObject().value("id").toInteger());
        // The list is newest first, so it is sorted before being compared with the ascending pair.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<qint64>{9223372036854775806, 9223372036854775807}));
        QCOMPARE(high.http().Get("/api/item/9223372036854775807")->status, 200);
        QCOMPARE(high.http().Get("/p/9223372036854775807")->status, 200);
    }

    void pictureBytesAndCaching()
    {
        const auto picture = _service->http().Get("/p/1");
        QCOMPARE(picture->status, 200);
        const std::string type = picture->get_header_value("Content-Type");
        QVERIFY(QByteArray::fromStdString(type).startsWith("image/"));
        QCOMPARE(QByteArray::fromStdString(picture->get_header_value("Cache-Control")),
                 QByteArray("public, max-age=31536000, immutable"));
        const std::string etag = picture->get_header_value("ETag");
        // An entity tag is a quoted string; more than two characters means there is something
        // between the quotes.
        QVERIFY(etag.size() > 2 && etag.front() == '"');

        // The address with the format's extension serves the same picture.
        const QString ext =
            type.substr(6) == "jpeg" ? "jpg" : QString::fromStdString(type.substr(6));
        const auto withExtension = _service->http().Get(("/p/1." + ext).toStdString());
        QCOMPARE(withExtension->status, 200);
        QCOMPARE(withExtension->body, picture->body);

        const auto same = _service->http().Get("/p/1", {{"If-None-Match", etag}});
        QCOMPARE(same->status, 304);
        QVERIFY(same->body.empty());
        QCOMPARE(same->get_header_value("ETag"), etag);
        // If-None-Match may hold several tags, and one match among them is enough for a 304. With
        // no match, the request below gets the full picture again.
        const auto listed = _service->http().Get("/p/1", {{"If-None-Match", "\"other\", " + etag}});
        QCOMPARE(listed->status, 304);
        const auto changed = _service->http().Get("/p/1", {{"If-None-Match", "\"other\""}});
        QCOMPARE(changed->status, 200);
        QCOMPARE(changed->body, picture->body);

        QCOMPARE(_service->http().Get("/p/4600")->status, 404);
    }

    void itemPage()
    {
        const auto page = _service->http().Get("/i/3");
        QCOMPARE(page->status, 200);
        QVERIFY(QByteArray::fromStdString(page->get_header_value("Content-Type"))
                    .startsWith("text/html"));
        const QString html = QString::fromStdString(page->body);
        const QString image = _service->baseUrl() + "/p/3";
        QVERIFY(html.contains("<img src=\"" + image + "\""));
        QVERIFY(html.contains("[![QUIB](" + image + ")](" + _service->baseUrl() + "/i/3)"));
        QCOMPARE(_service->http().Get("/i/4600")->status, 404);
    }

    void upload_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Wraps raw bytes in the JSON form the service expects. The malformed rows write out their
        // bodies by hand, because this helper can only produce well-formed ones.
        const auto encoded = [](const QByteArray& bytes) {
            return QJsonDocument(QJsonObject{{"image", QString::fromLatin1(bytes.toBase64())}})
                .toJson(QJsonDocument::Compact);
        };
        // The limit counts decoded bytes: 10 x 1024 x 1024 = 10,485,760. In base64 this row and
        // the next are both 13,981,016 characters long and differ only in content and padding, so
        // the length of the body cannot tell them apart.
        QTest::newRow("exactly 10 MB") << encoded(pictureOf(10'485'760)) << 200;
        QTest::newRow("one byte over") << encoded(pictureOf(10'485'761)) << 413;
        QTest::newRow("small gif") << encoded("GIF89a\x01\x00\x01\x00") << 200;
        // The length is given because the bytes include zeros, at which a plain literal would end.
        // RIFF is a container that WAV files use as well, so the four letters at offset 8 decide:
        // WEBP here, WAVE in the row below.
        QTest::newRow("webp") << encoded(QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)) << 200;
        QTest::newRow("riff but not webp")
            << encoded(QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16)) << 400;
        QTest::newRow("text file") << encoded("hello, world") << 400;
        QTest::newRow("empty") << encoded("") << 400;
        QTest::newRow("bad base64") << QByteArray(R"({"image":"not base64!"})") << 400;
        QTest::newRow("image not text") << QByteArray(R"({"image":42})") << 400;
        QTest::newRow("no image") << QByteArray(R"({"picture":"R0lGODlh"})") << 400;
        QTest::newRow("not json") << QByteArray("GIF89a") << 400;
    }
    void upload()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const auto result =
            _service->http().Post("/api/upload", body.toStdString(), "application/json");
        QVERIFY(result);
        QCOMPARE(result->status, status);
        if (status != 200) {
            QVERIFY(!errorMessage(result).isEmpty());
            return;
        }
        const QJsonObject item = json(result).value("item").toObject();
        const auto stored =
            _service->http().Get(QUrl(item.value("image_url").toString()).path().toStdString());
        QCOMPARE(stored->status, 200);
        // The expected bytes are decoded from the very body that was sent, so the service has to
        // store the picture unchanged.
        const QJsonObject sent = QJsonDocument::fromJson(body).object();
        QCOMPARE(QByteArray::fromStdString(stored->body),
                 QByteArray::fromBase64(sent.value("image").toString().toLatin1()));
    }

    void submit()
    {
        LoopbackServer source;
        const QByteArray png = samplePng(_service->http());
        QVERIFY(png.size() > 100);
        source.on("GET", "/lgtm.png", LoopbackServer::Reply{200, png, "image/png"});
        source.on("GET", "/page.html", LoopbackServer::Reply{200, "<html></html>", "image/png"});
        source.on("GET", "/gone.png", LoopbackServer::Reply{404, "", "text/plain"});
        // Six bytes of header and 10,485,760 of filler put this reply six bytes over the limit.
        source.on("GET", "/huge.gif",
                  LoopbackServer::Reply{200, "GIF89a" + QByteArray(10'485'760, 'x'), "image/gif"});

        // The query has to survive in two places: in the url stored with the item and in the
        // request that reaches the source.
        const QString url = source.baseUrl() + "/lgtm.png?size=big";
        const auto stored = postJson(_service->http(), "/api/submit", {{"url", url}});
        QCOMPARE(stored->status, 200);
        const QJsonObject item = json(stored).value("item").toObject();
        QCOMPARE(item.value("url").toString(), url);
        const auto bytes = _service->http().Get(
            ("/p/" + QString::number(item.value("id").toInteger())).toStdString());
        QCOMPARE(QByteArray::fromStdString(bytes->body), png);
        QCOMPARE(bytes->get_header_value("Content-Type"), std::string("image/png"));
        QCOMPARE(source.requests().first().query, QString("size=big"));

        // The local name resolves to loopback as well.
        const QString byName = "http://localhost:" + QString::number(source.port()) + "/lgtm.png";
        QCOMPARE(postJson(_service->http(), "/api/submit", {{"url", byName}})->status, 200);

        struct Refusal {
            QJsonObject body;
            int status;
        };
        const QList<Refusal> refusals{
            {{{"url", source.baseUrl() + "/page.html"}}, 400}, // not a picture, whatever it claims
            {{{"url", source.baseUrl() + "/gone.png"}}, 400},  // no picture there
            {{{"url", source.baseUrl() + "/huge.gif"}}, 413},  // over 10 MB
            {{{"url", "http://192.0.2.10/lgtm.png"}}, 400},    // not this machine
            {{{"url", "http://10.1.2.3:8080/lgtm.png"}}, 400}, // not this machine
            {{{"url", "ftp://127.0.0.1/lgtm.png"}}, 400},      // not http
            {{{"url", "file:///etc/passwd"}}, 400},            // not http
            {{{"url", "lgtm.png"}}, 400},                      // not an address
            {{{"url", 5}}, 400},
            {{}, 400},
        };
        const int before = source.requests().size();
        for (const Refusal& refusal : refusals) {
            const auto result = postJson(_service->http(), "/api/submit", refusal.body);
            const QByteArray sent = QJsonDocument(refusal.body).toJson(QJsonDocument::Compact);
            QVERIFY2(result, sent.constData());
            QVERIFY2(result->status == refusal.status, sent.constData());
            QVERIFY2(!errorMessage(result).isEmpty(), sent.constData());
        }
        // Three of the ten rows point at this source, so a rise of three means that each was
        // fetched once and none was tried again.
        QCOMPARE(source.requests().size(), before + 3);
        const auto refused =
            postJson(_service->http(), "/api/submit", {{"url", "http://192.0.2.10/x.png"}});
        QCOMPARE(errorMessage(refused),
                 QString("This service only fetches images from this machine."));
    }

    void redirectsAreCheckedToo()
    {
        // A source on this machine that sends the service elsewhere: each hop is
        // checked like the first address, so a redirect cannot reach outside.
        LoopbackServer source;
        source.on("GET", "/lgtm.png",
                  LoopbackServer::Reply{200, samplePng(_service->http()), "image/png"});
        httplib::Server redirector;
        redirector.Get("/outside", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://192.0.2.10/lgtm.png");
        });
        const std::string inside = (source.baseUrl() + "/lgtm.png").toStdString();
        redirector.Get("/inside", [inside](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(inside);
        });
        redirector.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        // Binding first gives the port before the thread exists. Listening blocks until stop(), so
        // it needs a thread of its own.
        const int port = redirector.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { redirector.listen_after_bind(); });
        while (!redirector.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

        const auto outside =
            postJson(_service->http(), "/api/submit", {{"url", base + "/outside"}});
        const auto inward = postJson(_service->http(), "/api/submit", {{"url", base + "/inside"}});
        // This address redirects to itself, so the service has to give up after some number of
        // hops for the submit to return at all.
        const auto loop = postJson(_service->http(), "/api/submit", {{"url", base + "/loop"}});
        // The replies are collected first and checked only after the join. A failing QCOMPARE
        // returns from the case at once, and destroying a thread that has not been joined would
        // end the whole program.
        redirector.stop();
        thread.join();

        QCOMPARE(outside->status, 400);
        QCOMPARE(errorMessage(outside),
                 QString("This service only fetches images from this machine."));
        QVERIFY2(inward->status == 200, qPrintable(errorMessage(inward)));
        QCOMPARE(loop->status, 400);
    }

    void aTricklingSourceCannotHoldASubmit()
    {
        // The source sends a byte every 200 ms, so a timeout that restarts with each read would
        // never run out. Only a deadline on the whole fetch ends it; 1500 ms keeps the case short
        // and appears in the message as 1.5 seconds.
        RunningService service({"--seed-count", "1", "--fetch-deadline-ms", "1500"});
        TricklingSource source;
        const auto result = postJson(service.http(), "/api/submit", {{"url", source.url()}});
        QVERIFY2(result, "the submit did not answer while its source trickled");
        QCOMPARE(result->status, 400);
        QCOMPARE(errorMessage(result),
                 QString("The image address did not answer within 1.5 seconds."));
    }

    void oneClientCannotHoldEveryWorker()
    {
        // With a read deadline of 60 seconds, the slow requests are not dropped for being late
        // while this case runs, so the other client's answer cannot be explained by that deadline.
        RunningService service({"--seed-count", "1", "--read-deadline-ms", "60000"});
        SlowClients slow(32, service.port());
        QTest::qWait(500);
        // Another client is served while one holds as many connections as it can.
        QCOMPARE(statusLineOfGet("127.0.0.2", service.port(), "/api/bot"),
                 QByteArray("HTTP/1.1 200 OK"));
        // Some of the 32 must still be connected. Had the service dropped them all, the answer
        // above would not show that a client holding connections leaves room for others.
        QVERIFY(slow.closed() < 32);
    }

    // Every client of the service is on this machine, so slow clients that come
    // back as soon as they are dropped share an address with all the others; as
    // many as the service has workers or more, they still leave room for the rest.
    void slowClientsDoNotShutOutTheirNeighbours_data()
    {
        QTest::addColumn<int>("slow");
        QTest::newRow("12") << 12;
        QTest::newRow("40, more than the workers") << 40;
        QTest::newRow("1,000, far more than the workers") << 1000;
    }
    void slowClientsDoNotShutOutTheirNeighbours()
    {
        QFETCH(int, slow);
        RunningService service({"--seed-count", "1", "--read-deadline-ms", "60000"});
        SlowClients clients(slow, service.port(), true);
        QTest::qWait(500);
        int answered = 0;
        for (int i = 0; i < 5; ++i) {
            if (statusLineOfGet("127.0.0.1", service.port(), "/api/bot") == "HTTP/1.1 200 OK")
                ++answered;
        }
        QCOMPARE(answered, 5);
    }

    void aRequestThatTricklesIsDropped()
    {
        // A byte arrives every 200 ms, well within 1.5 seconds of the last, so the deadline has to
        // cover the request as a whole and not the gap between reads.
        RunningService service({"--seed-count", "1", "--read-deadline-ms", "1500"});
        SlowClients slow(4, service.port());
        // However steadily it trickles, a request that does not arrive in time is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(slow.closed(), 4, 15000);
        QCOMPARE(statusLineOfGet("127.0.0.1", service.port(), "/api/bot"),
                 QByteArray("HTTP/1.1 200 OK"));
    }

    void requestBodiesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("body"); // sent with a length
        QTest::addColumn<qint64>("chunked");  // or this many bytes, chunked
        QTest::addColumn<int>("status");      // 0: any failure
        const QByteArray upload = QJsonDocument(QJsonObject{{"image", "R0lGODlhAQABAAAAACw="}})
                                      .toJson(QJsonDocument::Compact);
        // 256 << 20 is 268,435,456 zeros once unpacked. The 415 refuses the encoding itself, so
        // there is no need to unpack anything to find out the size.
        QTest::newRow("gzip: 256 MB in 256 kB")
            << QByteArray("gzip") << gzippedZeros(256 << 20) << qint64(0) << 415;
        QTest::newRow("brotli") << QByteArray("br") << upload << qint64(0) << 415;
        // "identity" means that nothing was encoded, so this row has to pass: the header alone is
        // no reason to refuse.
        QTest::newRow("identity") << QByteArray("identity") << upload << qint64(0) << 200;
        // Status 0 leaves the outcome open, because the service may answer with an error or close
        // the connection while the client is still sending.
        QTest::newRow("chunked, no end in sight")
            << QByteArray() << QByteArray() << qint64(160 << 20) << 0;
    }
    void requestBodiesAreBounded()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, body);
        QFETCH(qint64, chunked);
        QFETCH(int, status);
        // A fresh process for each row: the peak never falls, so large bodies handled earlier
        // would hide the growth measured here.
        RunningService service({"--seed-count", "1"});
        const qint64 before = service.peakMemory();
        httplib::Headers headers;
        if (!encoding.isEmpty()) headers.emplace("Content-Encoding", encoding.toStdString());
        httplib::Result result = [&] {
            if (!chunked)
                return service.http().Post("/api/upload", headers, body.toStdString(),
                                           "application/json");
            // Sent in pieces of 1 MB, 160 in all. Spaces are allowed before a JSON value, so no
            // byte of the body is wrong in itself and it has to be stopped for its size.
            const std::string piece(1 << 20, ' ');
            // Held through a pointer so that copies of the callback share one count.
            auto sent = std::make_shared<qint64>(0);
            return service.http().Post(
                "/api/upload", headers,
                [sent, chunked, piece](size_t, httplib::DataSink& sink) {
                    if (*sent >= chunked) {
                        sink.done();
                        return true;
                    }
                    *sent += qint64(piece.size());
                    return sink.write(piece.data(), piece.size());
                },
                "application/json");
        }();
        // With no reply the status reads as -1, which makes the comparison fail instead of reading
        // through an empty Result.
        if (status)
            QCOMPARE(result ? result->status : -1, status);
        else
            QVERIFY(!result || result->status >= 400);
        if (status >= 400) QVERIFY(!errorMessage(result).isEmpty());
        // What the service held for the body stayed far below what was sent or stood for.
        const qint64 grown = service.peakMemory() - before;
        // 64 << 20 is 67,108,864 bytes, a quarter of what the gzip row unpacks to and well under
        // the 160 MB of the chunked row, so holding either in full would go over it.
        QVERIFY2(grown < (64 << 20), qPrintable(QString::number(grown >> 20) + " MB more"));
        QCOMPARE(service.http().Get("/api/bot")->status, 200);
    }

    void requestLogRecordsEachRequest()
    {
        _service->http().Get("/api/list?page=2&per_page=5", {{"User-Agent", "quib-app"}});
        const QStringList lines = _service->logLines();
        QVERIFY(!lines.isEmpty());
        // A line holds the method, the address with its query, and the user agent, separated by
        // tabs. It must be in the file by the time the reply is back, as the log is read without
        // waiting.
        QCOMPARE(lines.last(), QString("GET\t/api/list?page=2&per_page=5\tquib-app"));
    }

    void seedsOnceAndKeepsItems()
    {
        // Owned by the case and not by a service, so the data outlives the first process.
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        qint64 uploaded = 0;
        {
            // The enclosing block ends this service before the next one opens the same data
            // directory.
            RunningService first({"--seed-count", "3"}, data);
            const auto result =
                postJson(first.http(), "/api/upload",
                         {{"image", QString::fromLatin1(pictureOf(64).toBase64())}});
            uploaded = json(result).value("item").toObject().value("id").toInteger();
            // The three seeded items have the ids 1 to 3, so the upload gets 4.
            QCOMPARE(uploaded, 4);
        }
        RunningService again({}, data);
        const QJsonObject page = json(again.http().Get("/api/list"));
        // Seeding again would raise the total above 4, and losing the upload would lower it to 3.
        QCOMPARE(page.value("total").toInteger(), 4);
        QCOMPARE(page.value("items").toArray().first().toObject().value("id").toInteger(),
                 uploaded);
    }

    void faults()
    {
        // A rate of 1 makes each request fail. Either status is accepted, since the service may
        // pick 500 or 429, but both need a message.
        RunningService failing({"--seed-count", "2", "--fail-rate", "1"});
        for (int i = 0; i < 6; ++i) {
            const auto result = failing.http().Get("/api/list");
            QVERIFY(result->status == 500 || result->status == 429);
            QVERIFY(!errorMessage(result).isEmpty());
        }

        RunningService cutting({"--seed-count", "2", "--truncate-rate", "1"});
        // The reply ends before its announced length, which the client reports as a failed
        // request, so the Result is empty even though some bytes arrived.
        const auto cut = cutting.http().Get("/api/list");
        QVERIFY2(!cut, "a body cut short must not read as a whole reply");
    }
};

QTEST_GUILESS_MAIN(TestRefService)
#include "tst_refservice.moc"
