#include "api/api_exception.h"
#include "loopback_server.h"
#include "picture/picture_fetch.h"
#include "platform/platform.h"
#include "platform_services.h"
#include "test_pictures.h"

#include <QAbstractNetworkCache>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

QByteArray png()
{
    return plainPicture({8, 6}, Qt::blue, "png");
}

// How a fetch ended, by the kind of its failure.
struct Outcome {
    bool done = false;
    QByteArray bytes;
    QString failure; // empty: it succeeded
};

QString kindOf(const std::exception& error)
{
    if (dynamic_cast<const PictureFetch::TooLarge*>(&error)) return QStringLiteral("too large");
    if (dynamic_cast<const PictureFetch::RedirectRefused*>(&error))
        return QStringLiteral("redirect refused");
    if (dynamic_cast<const PictureFetch::Cancelled*>(&error)) return QStringLiteral("cancelled");
    if (dynamic_cast<const TimeoutFailure*>(&error)) return QStringLiteral("timed out");
    if (dynamic_cast<const ApiException*>(&error)) return QStringLiteral("answered");
    if (dynamic_cast<const NetworkFailure*>(&error)) return QStringLiteral("unreachable");
    return QStringLiteral("other");
}

std::shared_ptr<Outcome> start(const QUrl& url, PictureFetch::Limits limits = {},
                               std::stop_token stop = {})
{
    auto outcome = std::make_shared<Outcome>();
    PictureFetch::fetch(url, limits, stop)
        .then(
            [outcome](const QByteArray& bytes) {
                outcome->bytes = bytes;
                outcome->done = true;
            },
            [outcome](const std::exception& error) {
                outcome->failure = kindOf(error);
                outcome->done = true;
            });
    return outcome;
}

// Limits that notice a stall in a moment while the deadline stays far off.
PictureFetch::Limits quickToNoticeAStall()
{
    PictureFetch::Limits limits;
    limits.stall = 300ms;
    limits.deadline = 60s;
    return limits;
}

} // namespace

// The one way pictures are read, against a real server on this machine: every read
// bounded in bytes and in time, the disk cache as the fallback, and the same
// address and request rules for every use.
class TestPictureFetch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        _server = std::make_unique<LoopbackServer>();
        _cacheDir = std::make_unique<QTemporaryDir>();
        _network = std::make_unique<DiskCacheImageNetwork>(_cacheDir->path());
        Platform::registerImageNetwork(_network.get());
    }

    void cleanup()
    {
        Platform::reset();
        // The access manager goes first: its open connections would keep the
        // server's workers waiting.
        _network.reset();
        _server.reset();
        _cacheDir.reset();
    }

    // The bound holds at every moment: while the window's thread is busy the body
    // pours in all the same, and the read stops at the bound whatever the headers
    // say or leave out. Nothing of an oversized body stays in the disk cache.
    void aBodyIsCutAtTheBound_data()
    {
        const qint64 bound = PictureFetch::Limits{}.maxBytes;
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declareLength");
        QTest::addColumn<QString>("failure");
        QTest::newRow("at the bound") << bound << true << QString();
        QTest::newRow("one byte over, its length declared") << bound + 1 << true << "too large";
        QTest::newRow("one byte over, chunked") << bound + 1 << false << "too large";
        QTest::newRow("huge, its length declared") << (qint64(2) << 30) << true << "too large";
        QTest::newRow("huge, chunked") << (qint64(2) << 30) << false << "too large";
        QTest::newRow("endless") << LoopbackServer::endless << false << "too large";
    }
    void aBodyIsCutAtTheBound()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declareLength);
        QFETCH(QString, failure);
        const QByteArray head = png();
        LoopbackServer::Reply reply{200, head, "image/png"};
        reply.streamed = size - head.size();
        reply.declareLength = declareLength;
        _server->on("GET", "/p/1", reply);
        const QUrl url(_server->baseUrl() + "/p/1");

        const auto outcome = start(url);
        // Asked for: the body is on its way, unless an announced length over the
        // bound ends the request first (then no body byte need ever be sent).
        QTRY_VERIFY(!_server->requests().isEmpty());
        QThread::msleep(1500); // the window's thread busy with something else
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 30000);
        qInfo("%s: %lld body bytes sent", QTest::currentDataTag(), _server->bytesSent());

        QCOMPARE(outcome->failure, failure);
        const qint64 bound = PictureFetch::Limits{}.maxBytes;
        QCOMPARE(outcome->bytes.size(), failure.isEmpty() ? bound : 0);
        // What the client left unread waits in the socket buffers, a few megabytes.
        QVERIFY2(_server->bytesSent() < 2 * bound,
                 qPrintable(QString::number(_server->bytesSent())));
        QAbstractNetworkCache* cache = _network->manager()->cache();
        QCOMPARE(cache->metaData(url).isValid(), failure.isEmpty());
        if (!failure.isEmpty()) QVERIFY(cache->cacheSize() < 1024 * 1024);
    }

    // A packed picture counts by what it unpacks to: one that unpacks a
    // thousandfold past the bound fails at once as too large, not at its deadline,
    // and leaves nothing in the cache; a packed picture within it reads as any other.
    void packedBodiesCountUnpacked_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("bomb");
        for (const char* encoding : {"gzip", "deflate", "raw deflate"}) {
            QTest::addRow("%s, a picture", encoding) << QByteArray(encoding) << false;
            QTest::addRow("%s, a thousandfold past the bound", encoding)
                << QByteArray(encoding) << true;
        }
    }
    void packedBodiesCountUnpacked()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, bomb);
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("Internal problem|device not open")));
        const qint64 bound = PictureFetch::Limits{}.maxBytes;
        const QByteArray body = bomb ? png() + QByteArray(2 * bound, '\0') : png();
        LoopbackServer::Reply reply{200, LoopbackServer::packed(body, encoding), "image/png"};
        reply.headers.append(std::make_pair(QByteArray("Content-Encoding"),
                                            QByteArray(encoding == "gzip" ? "gzip" : "deflate")));
        reply.headers.append(
            std::make_pair(QByteArray("Cache-Control"), QByteArray("public, max-age=600")));
        _server->on("GET", "/p/packed", reply);
        const QUrl url(_server->baseUrl() + "/p/packed");
        PictureFetch::Limits limits;
        limits.deadline = 30s;
        const auto outcome = start(url, limits);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 40000);
        QCOMPARE(outcome->failure, bomb ? QStringLiteral("too large") : QString());
        QCOMPARE(outcome->bytes, bomb ? QByteArray() : png());
        QCOMPARE(_network->manager()->cache()->metaData(url).isValid(), !bomb);
        // The cache keeps the body as it came; read back, it is the picture again.
        QCOMPARE(PictureFetch::cached(url), bomb ? QByteArray() : png());
    }

    // A picture of a few kilobytes holds a few kilobytes, not the room of its bound
    // (megabytes): pictures are kept for a while, and every one would otherwise
    // hold the bound's worth of address space and, as the heap fragments, memory.
    void aPictureHoldsOnlyItsOwnBytes_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("as it is") << QByteArray();
        QTest::newRow("gzip") << QByteArray("gzip");
    }
    void aPictureHoldsOnlyItsOwnBytes()
    {
        QFETCH(QByteArray, encoding);
        LoopbackServer::Reply reply{
            200, encoding.isEmpty() ? png() : LoopbackServer::packed(png(), encoding), "image/png"};
        if (!encoding.isEmpty())
            reply.headers.append(std::make_pair(QByteArray("Content-Encoding"), encoding));
        _server->on("GET", "/p/small", reply);
        const auto outcome = start(QUrl(_server->baseUrl() + "/p/small"));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->failure, QString());
        QCOMPARE(outcome->bytes, png());
        QVERIFY2(outcome->bytes.capacity() < 2 * outcome->bytes.size(),
                 qPrintable(QStringLiteral("%1 bytes in room for %2")
                                .arg(outcome->bytes.size())
                                .arg(outcome->bytes.capacity())));
    }

    // A server that goes quiet is given up after a short silence, long before the
    // deadline; a picture seen before still comes from the disk cache.
    void aStallEndsTheFetchEarly_data()
    {
        QTest::addColumn<qint64>("stallAfter");
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<bool>("seenBefore");
        QTest::addColumn<QString>("failure");
        QTest::newRow("before the headers") << qint64(0) << 0 << false << "timed out";
        QTest::newRow("mid-body") << qint64(100000) << 0 << false << "timed out";
        QTest::newRow("mid-body, seen before") << qint64(100000) << 0 << true << QString();
        // Ten bytes a second never go quiet for the stall time, yet hold the
        // connection as long as silence would.
        QTest::newRow("trickling mid-body") << qint64(100000) << 100 << false << "timed out";
    }
    void aStallEndsTheFetchEarly()
    {
        QFETCH(qint64, stallAfter);
        QFETCH(int, trickleMs);
        QFETCH(bool, seenBefore);
        QFETCH(QString, failure);
        const QUrl url(_server->baseUrl() + "/p/2");
        if (seenBefore) {
            _server->on("GET", "/p/2", {200, png(), "image/png"});
            const auto first = start(url);
            QTRY_VERIFY(first->done);
            QCOMPARE(first->failure, QString());
        }
        LoopbackServer::Reply reply{200, png(), "image/png"};
        reply.streamed = 400000;
        reply.stallAfter = stallAfter;
        reply.stallMs = 20000;
        reply.trickleMs = trickleMs;
        _server->on("GET", "/p/2", reply);

        const auto outcome = start(url, quickToNoticeAStall());
        // Far under the deadline and under the server's silence.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 8000);
        QCOMPARE(outcome->failure, failure);
        QCOMPARE(outcome->bytes, failure.isEmpty() ? png() : QByteArray());
    }

    // A picture the server lets be cached, as image hosts do, comes back from the
    // disk cache the moment it is asked for again: the read ends by itself, not by
    // the stall limit (set far off here, so a read that never ends hangs the test).
    // A picture the cache must check first is asked about once and answered 304.
    void aCachedPictureIsReadAtOnce_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<int>("padding");  // bytes after the picture: one piece or several
        QTest::addColumn<int>("requests"); // over three uses
        QTest::newRow("fresh for a year")
            << QByteArray("public, max-age=31536000, immutable") << 0 << 1;
        QTest::newRow("fresh, larger than a piece")
            << QByteArray("public, max-age=31536000, immutable") << 600 * 1024 << 1;
        QTest::newRow("checked each time") << QByteArray("no-cache") << 0 << 3;
    }
    void aCachedPictureIsReadAtOnce()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(int, padding);
        QFETCH(int, requests);
        const QByteArray picture = png() + QByteArray(padding, '\0');
        const QByteArray etag = "\"quib-7\"";
        _server->on("GET", "/p/7", [picture, etag, cacheControl](const auto& request) {
            LoopbackServer::Reply reply{200, picture, "image/png"};
            reply.headers = {{"Cache-Control", cacheControl}, {"ETag", etag}};
            if (request.header("If-None-Match") == etag) {
                reply.status = 304;
                reply.body.clear();
            }
            return reply;
        });
        const QUrl url(_server->baseUrl() + "/p/7");
        PictureFetch::Limits patient;
        patient.stall = 10min;
        patient.deadline = 10min;

        for (int use = 0; use < 3; ++use) {
            const auto outcome = start(url, patient);
            QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 8000);
            QCOMPARE(outcome->failure, QString());
            QCOMPARE(outcome->bytes, picture);
        }
        QCOMPARE(_server->requests().size(), requests);
    }

    // Only a few connections per host exist. Six requests the server never answers
    // (or answers a byte at a time) fill them; a stall is noticed early, so the
    // seventh picture still loads.
    void sixStalledFetchesDoNotStarveASeventh_data()
    {
        QTest::addColumn<int>("trickleMs");
        QTest::newRow("silent") << 0;
        QTest::newRow("trickling") << 200;
    }
    void sixStalledFetchesDoNotStarveASeventh()
    {
        QFETCH(int, trickleMs);
        LoopbackServer::Reply stalled{200, png(), "image/png"};
        stalled.stallAfter = trickleMs ? 10 : 0;
        stalled.stallMs = 30000;
        stalled.trickleMs = trickleMs;
        _server->on("GET", "/p/stalled", stalled);
        _server->on("GET", "/p/quick", {200, png(), "image/png"});
        QList<std::shared_ptr<Outcome>> six;
        for (int i = 0; i < 6; ++i)
            six << start(QUrl(_server->baseUrl() + "/p/stalled?" + QString::number(i)),
                         quickToNoticeAStall());
        QTRY_COMPARE(_server->requests().size(), 6);

        QElapsedTimer clock;
        clock.start();
        const auto seventh = start(QUrl(_server->baseUrl() + "/p/quick"), quickToNoticeAStall());
        QTRY_VERIFY_WITH_TIMEOUT(seventh->done, 10000);
        qInfo("the seventh picture loaded after %lld ms", clock.elapsed());
        QCOMPARE(seventh->failure, QString());
        QCOMPARE(seventh->bytes, png());
        for (const auto& outcome : std::as_const(six)) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->failure, QStringLiteral("timed out"));
        }
    }

    // A user's act does not queue behind the tiles: with every connection held by
    // a trickling picture and more tiles waiting for one, COPY IMAGE's picture is
    // asked for as soon as a connection frees, before the tiles that came first.
    void anActGoesAheadOfWaitingTiles()
    {
        LoopbackServer::Reply trickling{200, png(), "image/png"};
        trickling.stallAfter = 10;
        trickling.trickleMs = 200;
        trickling.stallMs = 30000;
        _server->on("GET", "/p/tile", trickling);
        _server->on("GET", "/p/act", {200, png(), "image/png"});
        PictureFetch::Limits limits = quickToNoticeAStall();
        limits.stall = 1s; // time enough to ask for the act while all six hold on
        QList<std::shared_ptr<Outcome>> tiles;
        for (int i = 0; i < 12; ++i)
            tiles << start(QUrl(_server->baseUrl() + "/p/tile?" + QString::number(i)), limits);
        QTRY_COMPARE(_server->requests().size(), 6);
        limits.act = true;
        const auto act = start(QUrl(_server->baseUrl() + "/p/act"), limits);
        QTRY_VERIFY_WITH_TIMEOUT(act->done, 20000);
        QCOMPARE(act->failure, QString());
        QCOMPARE(act->bytes, png());
        // The act went out with the first connections to free, not after the six
        // tiles that were waiting before it.
        QStringList asked;
        for (const LoopbackServer::Request& request : _server->requests())
            asked << request.path;
        const qsizetype at = asked.indexOf(QStringLiteral("/p/act"));
        QVERIFY2(at >= 6 && at < 12, qPrintable(asked.join(u' ')));
        for (const auto& outcome : std::as_const(tiles))
            QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
    }

    // Image hosts send their picture pages on to other hosts (a CDN): a redirect
    // is followed to any web address, another port or host included, through a
    // bounded number of hops, each under the fetch's caps and deadline. Never to
    // another scheme. {self}: this server's port, {other}: the other server's.
    void redirectsLeadToAnyWebAddress_data()
    {
        QTest::addColumn<QString>("target");     // where /p/here sends the fetch
        QTest::addColumn<QString>("otherReply"); // what the other server does
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("servedBy"); // whose /p/there was read, if any
        QTest::newRow("same host and port") << "http://127.0.0.1:{self}/p/there"
                                            << "picture" << QString() << "self";
        QTest::newRow("another port") << "http://127.0.0.1:{other}/p/there"
                                      << "picture" << QString() << "other";
        QTest::newRow("another host name") << "http://localhost:{other}/p/there"
                                           << "picture" << QString() << "other";
        QTest::newRow("a relative address") << "/p/there"
                                            << "picture" << QString() << "self";
        QTest::newRow("two hops over two hosts") << "http://localhost:{other}/p/hop"
                                                 << "hop back" << QString() << "self";
        QTest::newRow("round and round: given up") << "http://localhost:{other}/p/hop"
                                                   << "hop round"
                                                   << "redirect refused"
                                                   << "";
        QTest::newRow("another port, a body over the bound") << "http://127.0.0.1:{other}/p/there"
                                                             << "too large"
                                                             << "too large"
                                                             << "other";
        QTest::newRow("another port, silent") << "http://127.0.0.1:{other}/p/there"
                                              << "silent"
                                              << "timed out"
                                              << "other";
        // Only a web address is read, wherever it comes from.
        QTest::newRow("to a file on this machine") << "file:///etc/hostname"
                                                   << "picture"
                                                   << "redirect refused"
                                                   << "";
        QTest::newRow("to a data address") << "data:image/png;base64,AA=="
                                           << "picture"
                                           << "redirect refused"
                                           << "";
        QTest::newRow("to ftp") << "ftp://127.0.0.1:{other}/p/there"
                                << "picture"
                                << "redirect refused"
                                << "";
    }
    void redirectsLeadToAnyWebAddress()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        QFETCH(QString, target);
        QFETCH(QString, otherReply);
        QFETCH(QString, failure);
        QFETCH(QString, servedBy);
        LoopbackServer other;
        const auto address = [&](QString text) {
            return text.replace("{self}", QString::number(_server->port()))
                .replace("{other}", QString::number(other.port()))
                .toUtf8();
        };
        const auto redirect = [](const QByteArray& to) {
            return LoopbackServer::Reply{302, {}, "text/plain", 0, {{"Location", to}}};
        };
        _server->on("GET", "/p/here", redirect(address(target)));
        _server->on("GET", "/p/there", {200, png(), "image/png"});
        other.on("GET", "/p/there", {200, png(), "image/png"});
        if (otherReply == "hop back") {
            other.on("GET", "/p/hop", redirect(address("http://127.0.0.1:{self}/p/there")));
        } else if (otherReply == "hop round") {
            // Back and forth between the two hosts for ever: only the count of hops ends it.
            other.on("GET", "/p/hop", redirect(address("http://127.0.0.1:{self}/p/round")));
            _server->on("GET", "/p/round", redirect(address("http://localhost:{other}/p/hop")));
        } else if (otherReply == "too large") {
            LoopbackServer::Reply huge{200, png(), "image/png"};
            huge.streamed = LoopbackServer::endless;
            huge.declareLength = false;
            other.on("GET", "/p/there", huge);
        } else if (otherReply == "silent") {
            LoopbackServer::Reply silent{200, png(), "image/png"};
            silent.stallAfter = 0;
            silent.stallMs = 20000;
            other.on("GET", "/p/there", silent);
        }

        const auto outcome = start(QUrl(_server->baseUrl() + "/p/here"), quickToNoticeAStall());
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10000);
        QCOMPARE(outcome->failure, failure);
        QCOMPARE(outcome->bytes, failure.isEmpty() ? png() : QByteArray());
        const auto asked = [](const LoopbackServer& server, const QString& path) {
            int n = 0;
            for (const auto& request : server.requests())
                n += request.path == path ? 1 : 0;
            return n;
        };
        QCOMPARE(asked(*_server, "/p/there") > 0, servedBy == u"self");
        QCOMPARE(asked(other, "/p/there") > 0, servedBy == u"other");
        if (otherReply == "hop round") {
            // Bounded: as many hops as a picture may take, not as many as the servers
            // care to send.
            QCOMPARE(asked(other, "/p/hop") + asked(*_server, "/p/round"),
                     PictureFetch::maxRedirects);
        } else {
            // Each hop is asked for once: a hop sent again would race its twin (the
            // picture ended empty now and then when Qt followed the hops itself).
            for (const LoopbackServer* server : {_server.get(), &other})
                for (const auto& request : server->requests())
                    QCOMPARE(asked(*server, request.path), 1);
        }
    }

    void redirectRule_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same origin") << "https://img.test/p/1"
                                     << "https://img.test/p/2" << true;
        QTest::newRow("upgrade to https") << "http://img.test/p/1"
                                          << "https://img.test/x" << true;
        QTest::newRow("down to http") << "https://img.test/p/1"
                                      << "http://img.test/x" << true;
        QTest::newRow("another port") << "https://img.test/p/1"
                                      << "https://img.test:8443/x" << true;
        QTest::newRow("another host") << "https://img.test/p/1"
                                      << "https://cdn.example/x" << true;
        QTest::newRow("a data address") << "https://img.test/p/1"
                                        << "data:image/png;base64,AA==" << false;
        QTest::newRow("a file") << "https://img.test/p/1"
                                << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "https://img.test/p/1"
                             << "qrc:/Quib/Main.qml" << false;
        QTest::newRow("ftp") << "https://img.test/p/1"
                             << "ftp://img.test/x" << false;
        QTest::newRow("no host") << "https://img.test/p/1"
                                 << "https:///x" << false;
    }
    void redirectRule()
    {
        QFETCH(QString, picture);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(PictureFetch::redirectAllowed(QUrl(picture), QUrl(target)), allowed);
    }

    // Pictures go out under the same rules as the service's requests: the
    // program's name, en-US, and no cookie sent back.
    void picturesFollowTheRequestRules()
    {
        _server->on("GET", "/p/c",
                    {200,
                     png(),
                     "image/png",
                     0,
                     {{"Set-Cookie", "track=1; Path=/"}, {"Cache-Control", "no-store"}}});
        for (int i = 0; i < 2; ++i) {
            const auto outcome = start(QUrl(_server->baseUrl() + "/p/c"));
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->failure, QString());
        }
        const QList<LoopbackServer::Request> requests = _server->requests();
        QCOMPARE(requests.size(), 2);
        for (const auto& request : requests) {
            QCOMPARE(request.header("Cookie"), QByteArray());
            QCOMPARE(request.header("Accept-Language"), QByteArray("en-US"));
            QCOMPARE(request.header("User-Agent"), QByteArray("quib-app"));
        }
    }

    // A fetch nobody wants any more lets go of its connection at once.
    void aStoppedFetchEndsAtOnce()
    {
        LoopbackServer::Reply stalled{200, png(), "image/png"};
        stalled.stallAfter = 0;
        stalled.stallMs = 30000;
        _server->on("GET", "/p/stalled", stalled);
        std::stop_source stop;
        PictureFetch::Limits limits;
        limits.deadline = 60s;
        limits.stall = 60s;
        const auto outcome =
            start(QUrl(_server->baseUrl() + "/p/stalled"), limits, stop.get_token());
        QTRY_COMPARE(_server->requests().size(), 1);
        stop.request_stop();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 3000);
        QCOMPARE(outcome->failure, QStringLiteral("cancelled"));
    }

    // Only web addresses are read: never a file on this machine.
    void onlyWebAddressesAreRead()
    {
        QTemporaryDir dir;
        QFile local(dir.filePath(QStringLiteral("p.png")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(png());
        local.close();
        const auto outcome = start(QUrl::fromLocalFile(local.fileName()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->failure, QStringLiteral("unreachable"));
    }

private:
    std::unique_ptr<LoopbackServer> _server;
    std::unique_ptr<QTemporaryDir> _cacheDir;
    std::unique_ptr<DiskCacheImageNetwork> _network;
};

QTEST_MAIN(TestPictureFetch)
#include "tst_picture_fetch.moc"
