/*
 * Puts QuibApi through real HTTP exchanges with servers on the loopback interface and checks the
 * values, the failure types and the requests as they arrived. A test registers replies by method
 * and path, starts a call, and lets run turn the coroutine into an Outcome that holds either a
 * value or the exception. The shared client has short deadlines, and tests that move much data or
 * need another server build their own client with a longer or different one. Where something must
 * happen during a call, the task from capture is kept and waited for later. main sets a German
 * locale before anything else, which the header test depends on.
 */
#include "api/api_exception.h"
#include "api/quib_api.h"
#include "loopback_server.h"
#include "records/failure.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <variant>

using namespace std::chrono_literals;

namespace {

// What a call ended with: its value or what it threw. QCoro::waitFor would
// never return if the task threw, so the throw is caught inside a coroutine.
template <typename T> struct Outcome {
    // Empty when the call threw. For submit and upload T is itself an optional item, so the outer
    // level tells whether the call succeeded and the inner one whether an item came back.
    std::optional<T> value;
    std::exception_ptr error;

    // Throws the stored exception again and lets the catch clause test its type. The result is a
    // copy of it if it is an E or derived from E, and nothing if there was no error or one of
    // another type.
    template <typename E> std::optional<E> failure() const
    {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
    QString text() const { return failureText(error); }
};

// Takes the task by value, so it lives in this coroutine's frame for as long as the call is
// suspended. The call is already running when capture returns, which the tests that close, delete
// or overlap calls make use of.
template <typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Blocks the test but keeps the event loop turning until the call has ended one way or the other.
template <typename T> Outcome<T> run(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

using Reply = LoopbackServer::Reply;

// JSON fixtures are written with single quotes to keep them readable.
QByteArray j(const char* text)
{
    // Replaces every single quote, so {'id': 1} becomes {"id": 1}; a fixture with an apostrophe in
    // its text cannot be written this way.
    return QByteArray(text).replace('\'', '"');
}

Reply json(int status, const QByteArray& body)
{
    return Reply{status, body};
}

// Has no page_url and no image_url, so tests using it also see how the client fills such gaps.
const QByteArray itemBody = j("{'item': {'id': 42, 'url': 'https://a.test/x.gif'}}");

// The three families a failed reply falls into: refused or unusable as JSON, too late, or JSON of
// the wrong shape.
enum class Kind { Api, Timeout, Type };

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestQuibApi : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackServer> server;
    // Declared after the server, and taken down before it in cleanup, so the client goes first.
    std::unique_ptr<QuibApi> api;

private slots:
    void init()
    {
        server = std::make_unique<LoopbackServer>();
        // 300 ms is the deadline for ordinary calls and 1500 ms the one for uploads; delays in the
        // replies below are chosen around these two.
        api = std::make_unique<QuibApi>(server->baseUrl(), nullptr, 300ms, 1500ms);
    }
    void cleanup()
    {
        api.reset();
        server.reset();
    }

    void uri()
    {
        QuibApi client(QStringLiteral("https://quib.app"));
        QCOMPARE(client
                     .uri(QStringLiteral("/api/list"),
                          {{QStringLiteral("page"), QStringLiteral("3")},
                           {QStringLiteral("per_page"), QStringLiteral("10")}})
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("https://quib.app/api/list?page=3&per_page=10"));
        // The query already in the path is dropped, not extended. Reserved characters in names and
        // values are escaped, so 1+2=3 becomes 1%2B2%3D3 and cannot be read as a blank or a second
        // pair.
        QCOMPARE(client
                     .uri(QStringLiteral("/api/x?old=1"),
                          {{QStringLiteral("a b&c"), QStringLiteral("1+2=3")}})
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("https://quib.app/api/x?a%20b%26c=1%2B2%3D3"));
        // Without parameters no question mark is left at the end.
        QCOMPARE(client.uri(QStringLiteral("/api/item/7")).toString(),
                 QStringLiteral("https://quib.app/api/item/7"));
    }

    // Every way a reply can fail, one row each, through the item operation.
    void failures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // A message in the error body wins over the default text for the status.
        QTest::newRow("404 with the service's message")
            << json(404, j("{'error': {'message': 'No item 7.'}}")) << Kind::Api << 404
            << "No item 7.";
        QTest::newRow("404 as HTML") << Reply{404, "<html><body>gone</body></html>", "text/html"}
                                     << Kind::Api << 404 << "Not found.";
        QTest::newRow("400 default")
            << json(400, "") << Kind::Api << 400 << "The server rejected the request.";
        QTest::newRow("429 default")
            << json(429, "{}") << Kind::Api << 429 << "Too many requests. Try again later.";
        // Statuses without a text of their own fall back to one that names the number.
        QTest::newRow("401 default") << json(401, "") << Kind::Api << 401 << "Server error (401).";
        QTest::newRow("403 error not an object")
            << json(403, j("{'error': 'nope'}")) << Kind::Api << 403 << "Server error (403).";
        QTest::newRow("500 empty") << json(500, "") << Kind::Api << 500 << "Server error (500).";
        QTest::newRow("503 message null") << json(503, j("{'error': {'message': null}}"))
                                          << Kind::Api << 503 << "Server error (503).";
        // Unlike null, which counts as absent in the row above, a number in place of the text is a
        // wrong shape and is no longer reported with its status.
        QTest::newRow("500 message not text")
            << json(500, j("{'error': {'message': 5}}")) << Kind::Type << 0 << "";
        // The bad byte makes the whole body unreadable as JSON, so its message is dropped and the
        // default text for 404 is used.
        QTest::newRow("404 with invalid UTF-8 message")
            << json(404, "{\"error\": {\"message\": \"bad \xff\"}}") << Kind::Api << 404
            << "Not found.";
        // Valid JSON is not enough: a successful reply must be an object, or it is reported as an
        // ApiException with its own status of 200.
        QTest::newRow("200 array")
            << json(200, "[]") << Kind::Api << 200 << "The server did not answer with JSON.";
        QTest::newRow("200 empty")
            << json(200, "") << Kind::Api << 200 << "The server did not answer with JSON.";
        QTest::newRow("200 not JSON") << Reply{200, "hello", "text/plain"} << Kind::Api << 200
                                      << "The server did not answer with JSON.";
        QTest::newRow("200 invalid UTF-8")
            << json(200, "{\"item\": {\"id\": 1, \"url\": \"\xc3\x28\"}}") << Kind::Api << 200
            << "The server did not answer with JSON.";
        QTest::newRow("201 number")
            << json(201, "5") << Kind::Api << 201 << "The server did not answer with JSON.";
        // From here on the body is an object, so the complaint is about its content and becomes a
        // TypeFailure. Status and message are not checked for these rows.
        QTest::newRow("no item member") << json(200, "{}") << Kind::Type << 0 << "";
        QTest::newRow("item not an object")
            << json(200, j("{'item': [1]}")) << Kind::Type << 0 << "";
        QTest::newRow("item without id")
            << json(200, j("{'item': {'url': 'x'}}")) << Kind::Type << 0 << "";
        QTest::newRow("item with fractional id")
            << json(200, j("{'item': {'id': 1.5}}")) << Kind::Type << 0 << "";
        // The server waits 900 ms, three times the deadline of 300 ms.
        QTest::newRow("too slow") << Reply{200, itemBody, "application/json", 900} << Kind::Timeout
                                  << 0 << "";
    }
    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);

        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/7"), reply);
        const auto outcome = run(api->item(7));
        QVERIFY(!outcome.value);
        switch (kind) {
        case Kind::Api: {
            const auto failure = outcome.failure<ApiException>();
            QVERIFY2(failure, qPrintable(outcome.text()));
            QCOMPARE(failure->statusCode(), status);
            QCOMPARE(failure->message(), message);
            // For the first row this reads "ApiException(404): No item 7."
            QCOMPARE(failure->text(),
                     QStringLiteral("ApiException(%1): %2").arg(status).arg(message));
            break;
        }
        case Kind::Timeout:
            QVERIFY2(outcome.failure<TimeoutFailure>(), qPrintable(outcome.text()));
            break;
        case Kind::Type:
            QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
            // failure also matches base classes, so this proves that the two types are not derived
            // from one another in a way that would let a handler for ApiException take it.
            QVERIFY(!outcome.failure<ApiException>());
            break;
        }
    }

    void connectionRefused()
    {
        // A port that was free a moment ago and has nobody listening now.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        // The refusal must be reported as such, well before the deadline of 2 s could end the call
        // as a timeout.
        QuibApi client(QStringLiteral("http://127.0.0.1:%1").arg(port), nullptr, 2s);
        const auto outcome = run(client.random());
        const auto failure = outcome.failure<NetworkFailure>();
        QVERIFY2(failure, qPrintable(outcome.text()));
        QCOMPARE(failure->text(), QStringLiteral("Connection refused"));
    }

    void connectionLost()
    {
        // The service takes the connection and hangs up without answering.
        QTcpServer hangUp;
        QVERIFY(hangUp.listen(QHostAddress::LocalHost));
        connect(&hangUp, &QTcpServer::newConnection, &hangUp, [&hangUp] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = hangUp.nextPendingConnection()) {
                // Hangs up only after the request has begun to arrive, so the client loses a
                // connection it was already using and is not simply turned away.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->disconnectFromHost();
                });
            }
        });

        QuibApi client(QStringLiteral("http://127.0.0.1:%1").arg(hangUp.serverPort()), nullptr, 2s);
        const auto outcome = run(client.random());
        QVERIFY2(outcome.failure<NetworkFailure>(), qPrintable(outcome.text()));
        QVERIFY(!outcome.failure<ApiException>());
    }

    void closedClientFails()
    {
        server->on(QStringLiteral("GET"), QStringLiteral("/api/bot"), json(200, itemBody));
        // A first successful call shows that the route works, so the failure after close is due to
        // close alone.
        QVERIFY(run(api->random()).value);
        api->close();
        const auto outcome = run(api->random());
        QVERIFY2(outcome.failure<NetworkFailure>(), qPrintable(outcome.text()));
        // Closing also stops calls that would send a body.
        QVERIFY(run(api->submit(QStringLiteral("https://a.test/x.png"))).failure<NetworkFailure>());
    }

    void closeEndsRunningRequest()
    {
        server->on(QStringLiteral("GET"), QStringLiteral("/api/bot"),
                   Reply{200, itemBody, "application/json", 250});
        auto outcome = capture(api->random());
        // The reply would come after 250 ms and the deadline after 300 ms, so at 20 ms only close
        // can be what ends the call. The client is the timer's context, so the timer dies with it.
        QTimer::singleShot(20ms, api.get(), [this] { api->close(); });
        const auto result = QCoro::waitFor(outcome);
        QVERIFY2(result.failure<NetworkFailure>(), qPrintable(result.text()));
    }

    void randomAndItem()
    {
        server->on(QStringLiteral("GET"), QStringLiteral("/api/bot"), json(200, itemBody));
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/42"),
                   json(200, j("{'item': {'id': 42, 'page_url': 'https://a.test/i/42'}}")));

        const auto random = run(api->random());
        QVERIFY2(random.value, qPrintable(random.text()));
        QCOMPARE(random.value->id(), 42);
        // The body states no format, so the label is not copied from it.
        QCOMPARE(random.value->formatLabel(), QStringLiteral("GIF"));
        // Fallbacks are built from the client's own service address.
        QCOMPARE(random.value->imageUrl(), server->baseUrl() + QStringLiteral("/p/42"));

        const auto item = run(api->item(42));
        QVERIFY2(item.value, qPrintable(item.text()));
        QCOMPARE(item.value->pageUrl(), QStringLiteral("https://a.test/i/42"));
    }

    void list_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<qint64>("total"); // -1: none

        QTest::newRow("flags given")
            << QByteArray(j("{'items': [{'id': 1}], 'has_more': true, 'total': 31}")) << 10 << 1
            << true << qint64(31);
        // Without has_more the count decides: 3 items for a page of 3 mean that there may be more,
        // while 2 items in the next row mean the end.
        QTest::newRow("full page without flag")
            << QByteArray(j("{'items': [{'id': 1}, {'id': 2}, {'id': 3}]}")) << 3 << 3 << true
            << qint64(-1);
        QTest::newRow("one short without flag")
            << QByteArray(j("{'items': [{'id': 1}, {'id': 2}]}")) << 3 << 2 << false << qint64(-1);
        // With has_more null the count decides again: 1 item for a page of 1 gives true.
        QTest::newRow("nulls are absent")
            << QByteArray(j("{'items': [{'id': 1}], 'has_more': null, 'total': null}")) << 1 << 1
            << true << qint64(-1);
        // A full page would suggest more, but the flag says no. The total 1.0 has a fraction part
        // of zero and passes as the whole number 1.
        QTest::newRow("flag beats the count")
            << QByteArray(j("{'items': [{'id': 1}], 'has_more': false, 'total': 1.0}")) << 1 << 1
            << false << qint64(1);
        QTest::newRow("empty page")
            << QByteArray(j("{'items': []}")) << 10 << 0 << false << qint64(-1);
    }
    void list()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, perPage);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        QFETCH(qint64, total);

        server->on(QStringLiteral("GET"), QStringLiteral("/api/list"), json(200, body));
        const auto outcome = run(api->list(2, perPage));
        QVERIFY2(outcome.value, qPrintable(outcome.text()));
        QCOMPARE(outcome.value->items.size(), count);
        // The fixtures number their items from 1, so this checks that the order of the reply is
        // kept.
        for (int i = 0; i < count; ++i)
            QCOMPARE(outcome.value->items.at(i).id(), i + 1);
        QCOMPARE(outcome.value->hasMore, hasMore);
        QCOMPARE(outcome.value->total.has_value(), total >= 0);
        if (total >= 0) QCOMPARE(*outcome.value->total, total);

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 1);
        // The page number and size are passed on as given, with the page first.
        QCOMPARE(requests.first().query, QStringLiteral("page=2&per_page=%1").arg(perPage));
    }

    void listTypeFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no items") << QByteArray(j("{'has_more': false}"));
        QTest::newRow("items null") << QByteArray(j("{'items': null}"));
        QTest::newRow("items an object") << QByteArray(j("{'items': {'id': 1}}"));
        // One bad entry fails the whole page; the good item before it is not returned alone.
        QTest::newRow("an entry not an object") << QByteArray(j("{'items': [{'id': 1}, 2]}"));
        QTest::newRow("an item without id") << QByteArray(j("{'items': [{'url': 'x'}]}"));
        QTest::newRow("has_more as text") << QByteArray(j("{'items': [], 'has_more': 'yes'}"));
        QTest::newRow("total as text") << QByteArray(j("{'items': [], 'total': '3'}"));
        // Compare 1.0 in the table above, which is accepted: only a value that is not whole is
        // refused.
        QTest::newRow("total fractional") << QByteArray(j("{'items': [], 'total': 2.5}"));
    }
    void listTypeFailures()
    {
        QFETCH(QByteArray, body);
        server->on(QStringLiteral("GET"), QStringLiteral("/api/list"), json(200, body));
        const auto outcome = run(api->list(1, 10));
        QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
    }

    void submitAndUpload_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("id"); // -1: succeeds with no item
        QTest::newRow("with item") << itemBody << qint64(42);
        QTest::newRow("without item") << QByteArray(j("{'ok': true}")) << qint64(-1);
        QTest::newRow("item null") << QByteArray(j("{'item': null}")) << qint64(-1);
        // Here an unusable item is no failure, because the push itself was accepted; the same body
        // in reply to an item call would be a TypeFailure.
        QTest::newRow("item not an object") << QByteArray(j("{'item': 42}")) << qint64(-1);
    }
    void submitAndUpload()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, id);
        // Any of the two success codes will do: the submit is answered with 201 and the upload
        // with 200.
        server->on(QStringLiteral("POST"), QStringLiteral("/api/submit"), json(201, body));
        server->on(QStringLiteral("POST"), QStringLiteral("/api/upload"), json(200, body));

        // The quotes inside the address would break a JSON body put together without escaping.
        const auto submitted =
            run(api->submit(QStringLiteral("https://a.test/cat.gif?x=1&y=\"2\"")));
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end. Three bytes, a blank and GIF89a make 10.
        const auto uploaded = run(api->upload(QByteArray("\x00\xff\xfe GIF89a", 10)));
        for (const auto* outcome : {&submitted, &uploaded}) {
            QVERIFY2(outcome->value, qPrintable(outcome->text()));
            // The call has a value in every row; what differs is whether that value holds an item.
            QCOMPARE(outcome->value->has_value(), id >= 0);
            if (id >= 0) QCOMPARE(outcome->value->value().id(), id);
        }

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(requests.at(0).body).object(),
                 QJsonObject({{QStringLiteral("url"),
                               QStringLiteral("https://a.test/cat.gif?x=1&y=\"2\"")}}));
        // 10 bytes become 16 Base64 characters, the last two of them padding.
        QCOMPARE(QJsonDocument::fromJson(requests.at(1).body).object(),
                 QJsonObject({{QStringLiteral("image"), QStringLiteral("AP/+IEdJRjg5YQ==")}}));
    }

    void uploadBase64HasNoLineBreaks()
    {
        server->on(QStringLiteral("POST"), QStringLiteral("/api/upload"), json(200, "{}"));
        // 3000 bytes make 4000 characters of Base64, far more than the 76 after which the mail
        // form of the encoding would break the line.
        QByteArray bytes(3000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QVERIFY(run(api->upload(bytes)).value);
        const QString image = QJsonDocument::fromJson(server->requests().first().body)
                                  .object()
                                  .value("image")
                                  .toString();
        QVERIFY(!image.contains(QLatin1Char('\n')));
        // With this option a foreign character gives an empty result instead of being skipped, so
        // the comparison would fail.
        QCOMPARE(QByteArray::fromBase64(image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors),
                 bytes);
    }

    // The body is written out by hand on a worker thread; it must be the very bytes
    // QJsonDocument makes of {"image": Base64}, for every padding and at the limit.
    void uploadBodyBytes_data()
    {
        QTest::addColumn<qsizetype>("size");
        // Base64 works on groups of 3 bytes: one byte left over needs two padding signs, two left
        // over need one, and a full group needs none.
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("two pads") << qsizetype(1);
        QTest::newRow("one pad") << qsizetype(2);
        QTest::newRow("no pad") << qsizetype(3);
        // 769 bytes are three rounds of all 256 values and one more byte, which also ends in two
        // padding signs.
        QTest::newRow("every byte value") << qsizetype(256 * 3 + 1);
        QTest::newRow("10 MB") << qsizetype(10 * 1024 * 1024);
    }
    void uploadBodyBytes()
    {
        QFETCH(qsizetype, size);
        server->on(QStringLiteral("POST"), QStringLiteral("/api/upload"), json(200, itemBody));
        QByteArray bytes(size, '\0');
        // 131 is odd, so each full block of 256 bytes holds every value once, and i / 256 shifts
        // each block by one so that the blocks differ.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 131 + i / 256);
        const auto uploaded = run(api->upload(bytes));
        QVERIFY2(uploaded.value, qPrintable(uploaded.text()));
        QCOMPARE(uploaded.value->value().id(), 42);

        QJsonObject expected;
        expected.insert(QStringLiteral("image"), QString::fromLatin1(bytes.toBase64()));
        const auto request = server->requests().first();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compares the bytes and not the parsed objects, so a difference in spacing or escaping is
        // found as well.
        QVERIFY(request.body == QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // The client may be closed or gone while the worker still encodes: the upload
    // fails, sends nothing and touches nothing of a dead client.
    void uploadOutlivedByTheClient_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed") << false;
        QTest::newRow("deleted") << true;
    }
    void uploadOutlivedByTheClient()
    {
        QFETCH(bool, deleted);
        server->on(QStringLiteral("POST"), QStringLiteral("/api/upload"), json(200, itemBody));
        // Ten megabytes keep the worker busy long enough for the close or delete below to come
        // first; the call has only run up to its first suspension here.
        auto pending = capture(api->upload(QByteArray(10 * 1024 * 1024, 'x')));
        if (deleted)
            api.reset();
        else
            api->close();
        // The pending call must end even though the client it was started on no longer exists in
        // one of the rows.
        const auto outcome = QCoro::waitFor(std::move(pending));
        QVERIFY2(outcome.failure<NetworkFailure>(), qPrintable(outcome.text()));
        // Leaves time for a request that was sent after all to reach the server, so the empty list
        // means something.
        QTest::qWait(50);
        QVERIFY(server->requests().isEmpty());
    }

    void headers()
    {
        server->on(QStringLiteral("GET"), QStringLiteral("/api/bot"), json(200, itemBody));
        // An empty object is enough for a submit to succeed without an item.
        server->on(QStringLiteral("POST"), QStringLiteral("/api/submit"), json(200, "{}"));
        QVERIFY(run(api->random()).value);
        QVERIFY(run(api->submit(QStringLiteral("https://a.test/x.png"))).value);

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 2);
        const auto& get = requests.at(0);
        const auto& post = requests.at(1);
        QCOMPARE(get.method, QStringLiteral("GET"));
        QCOMPARE(post.method, QStringLiteral("POST"));
        for (const auto* request : {&get, &post}) {
            // Counted as well as compared, since a header set twice could go unnoticed when only
            // one value is read.
            QCOMPARE(request->headers.count("User-Agent"), size_t(1));
            QCOMPARE(request->header("User-Agent"), QByteArray("quib-app"));
            QCOMPARE(request->header("Accept"), QByteArray("application/json"));
        }
        // A header that was not sent reads as an empty value; a GET has no body to describe.
        QCOMPARE(get.header("Content-Type"), QByteArray());
        QCOMPARE(post.header("Content-Type"), QByteArray("application/json"));
    }

    // Shortened stand-ins for 20 s and 90 s: an answer that takes longer than a
    // submit may wait still reaches an upload.
    void uploadOutlivesSubmitDeadline()
    {
        // 600 ms lies between the two deadlines of the shared client, 300 ms for the submit and
        // 1500 ms for the upload.
        const Reply slow{200, itemBody, "application/json", 600};
        server->on(QStringLiteral("POST"), QStringLiteral("/api/submit"), slow);
        server->on(QStringLiteral("POST"), QStringLiteral("/api/upload"), slow);

        const auto submitted = run(api->submit(QStringLiteral("https://a.test/x.png")));
        QVERIFY2(submitted.failure<TimeoutFailure>(), qPrintable(submitted.text()));
        QVERIFY(!submitted.failure<ApiException>());

        const auto uploaded = run(api->upload("GIF89a"));
        QVERIFY2(uploaded.value, qPrintable(uploaded.text()));
        QCOMPARE(uploaded.value->value().id(), 42);
    }

    // A body that trickles in past the deadline counts as no reply, even though
    // its status line came in time.
    void deadlineCoversTheBody()
    {
        QTcpServer trickle;
        QVERIFY(trickle.listen(QHostAddress::LocalHost));
        connect(&trickle, &QTcpServer::newConnection, &trickle, [&trickle] {
            while (QTcpSocket* socket = trickle.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // Promises 100 bytes of body, sends 8 and keeps the connection open. There is
                    // neither an end nor an error to react to, so only the deadline of 200 ms can
                    // finish the call.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 100\r\n\r\n{\"item\":");
                    socket->flush();
                });
            }
        });
        QuibApi client(QStringLiteral("http://127.0.0.1:%1").arg(trickle.serverPort()), nullptr,
                       200ms);
        const auto outcome = run(client.random());
        QVERIFY2(outcome.failure<TimeoutFailure>(), qPrintable(outcome.text()));
    }

    void lateReplyIgnored()
    {
        // Atomic because the handler may run on a thread other than the test's; it sleeps there
        // while the test goes on making calls.
        std::atomic<int> served = 0;
        std::atomic<bool> lateSent = false;
        server->on(
            QStringLiteral("GET"), QStringLiteral("/api/bot"), [&](const LoopbackServer::Request&) {
                const int n = ++served;
                if (n == 1) {
                    // Twice the deadline of 300 ms, so the first call has long given up when its
                    // answer is written.
                    std::this_thread::sleep_for(600ms);
                    lateSent = true;
                }
                // Each answer carries the number of its request as the id, so an answer given to
                // the wrong call shows at once.
                return json(200, QByteArray(j("{'item': {'id': ")) + QByteArray::number(n) + "}}");
            });

        const auto late = run(api->random());
        QVERIFY2(late.failure<TimeoutFailure>(), qPrintable(late.text()));

        // The next call gets its own answer while the abandoned one is on its way...
        const auto next = run(api->random());
        QVERIFY2(next.value, qPrintable(next.text()));
        // An id of 1 here would be the answer meant for the abandoned call.
        QCOMPARE(next.value->id(), 2);

        // ...and the abandoned answer, once sent, reaches nobody.
        QTRY_VERIFY_WITH_TIMEOUT(lateSent.load(), 2000);
        QTest::qWait(50);
        const auto after = run(api->random());
        QVERIFY2(after.value, qPrintable(after.text()));
        QCOMPARE(after.value->id(), 3);
    }

    // What a hostile service sends past any use is not read: the call fails as a
    // reply of the wrong shape instead of holding it all in memory.
    void oversizedRepliesAreCutOff_data()
    {
        QTest::addColumn<Reply>("reply");
        // Just 1024 bytes over the cap, before the JSON around it is added.
        const QByteArray huge(QuibApi::maxReplyBytes + 1024, 'x');
        QTest::newRow("item with a huge text")
            << json(200, j("{'item': {'id': 1, 'markdown': '") + huge + "'}}");
        // The status would normally give an ApiException, but the size is judged first and the
        // call fails as a TypeFailure.
        QTest::newRow("error with a huge body") << json(500, huge);
    }
    void oversizedRepliesAreCutOff()
    {
        QFETCH(Reply, reply);
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/1"), reply);
        // The shared client's 300 ms might end a transfer of this size as a timeout and hide what
        // is being tested.
        QuibApi client(server->baseUrl(), nullptr, 20s);
        const auto outcome = run(client.item(1));
        QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
        QVERIFY(!outcome.failure<ApiException>());
    }

    // A packed reply counts by what it unpacks to: one that unpacks a thousandfold
    // past the cap fails at once as too large (not at its deadline, as when Qt's
    // own guard stopped it without ending it); a small one reads as any other.
    void packedRepliesCountUnpacked_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("bomb");
        // Three packings with two rows each; the packing is part of the row's name, so a failure
        // tells which one it was.
        for (const char* encoding : {"gzip", "deflate", "raw deflate"}) {
            QTest::addRow("%s, an item", encoding) << QByteArray(encoding) << false;
            QTest::addRow("%s, a thousandfold past the cap", encoding)
                << QByteArray(encoding) << true;
        }
    }
    void packedRepliesCountUnpacked()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, bomb);
        // A warning with one of these texts fails the test even if the call ends as expected.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Internal problem|device not open")));
        // Blanks pack extremely well. Twice the cap of them is over the limit unpacked, yet only a
        // small reply on the wire.
        const QByteArray body = bomb ? j("{'item': {'id': 42, 'markdown': '") +
                                           QByteArray(2 * QuibApi::maxReplyBytes, ' ') + "'}}"
                                     : itemBody;
        Reply reply = json(200, LoopbackServer::packed(body, encoding));
        // Under a type the server would not pack again itself.
        reply.contentType = "application/octet-stream";
        // Makes sure of that: packed, the body must be less than a five-hundredth of its size, so
        // a client counting only the bytes received would let it through.
        QVERIFY(!bomb || reply.body.size() * 500 < body.size());
        // Both forms of deflate go out under the same name, so the client has to find out from the
        // data which one it got.
        reply.headers.append(std::make_pair(QByteArray("Content-Encoding"),
                                            QByteArray(encoding == "gzip" ? "gzip" : "deflate")));
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/42"), reply);
        QuibApi client(server->baseUrl(), nullptr, 60s);
        const auto outcome = run(client.item(42));
        if (bomb) {
            QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
            // A damaged or misread body would be a TypeFailure too; the text shows that the size
            // was the reason.
            QVERIFY2(outcome.text().contains(QStringLiteral("larger than")), qPrintable(outcome.text()));
        } else {
            QVERIFY2(outcome.value, qPrintable(outcome.text()));
            QCOMPARE(outcome.value->id(), 42);
        }
    }

    // A body of unknown length that never ends is cut off once past the cap, long
    // before the deadline.
    void endlessBodyIsCutOff()
    {
        QTcpServer endless;
        QVERIFY(endless.listen(QHostAddress::LocalHost));
        qint64 sent = 0;
        const qint64 most = 8 * QuibApi::maxReplyBytes; // a reply read to its end fails the test
        connect(&endless, &QTcpServer::newConnection, &endless, [&] {
            while (QTcpSocket* socket = endless.nextPendingConnection()) {
                auto more = [socket, &sent, most] {
                    // Stops adding while more than 1 MiB is still queued, so a client that has
                    // stopped reading is not counted as having taken the data. bytesWritten calls
                    // this again once the queue has drained.
                    if (socket->bytesToWrite() > (1 << 20)) return;
                    if (sent >= most) {
                        socket->disconnectFromHost();
                        return;
                    }
                    const QByteArray chunk(256 * 1024, ' ');
                    sent += socket->write(chunk);
                };
                connect(socket, &QTcpSocket::readyRead, socket, [socket, more] {
                    socket->readAll();
                    // No length is given, so the body would end only when the connection closes,
                    // and the client cannot refuse it from the header.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\n\r\n{\"item\": {\"id\": 1}, \"pad\": \"");
                    more();
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, more);
            }
        });
        QuibApi client(QStringLiteral("http://127.0.0.1:%1").arg(endless.serverPort()), nullptr,
                       60s);
        const auto outcome = run(client.random());
        QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
        // The server never got to its own limit of eight times the cap, so it was the client that
        // ended the transfer.
        QVERIFY(sent < most);
    }

    // The cap holds at every moment: a reply pouring in while this thread is busy
    // (start-up, a long layout) is not read past it either, whether it declares its
    // length or not.
    void theCapHoldsWhileThisThreadIsBusy_data()
    {
        QTest::addColumn<bool>("declareLength");
        QTest::newRow("with its length") << true;
        QTest::newRow("chunked") << false;
    }
    void theCapHoldsWhileThisThreadIsBusy()
    {
        QFETCH(bool, declareLength);
        Reply reply = json(200, j("{'item': {'id': 1, 'markdown': '"));
        // Under a type the server does not compress, so what it counts is what
        // went over the wire.
        reply.contentType = "application/octet-stream";
        // 256 MiB of body follow the opening text, so reading on without a limit would be plain to
        // see in the count.
        reply.streamed = qint64(256) << 20;
        reply.declareLength = declareLength;
        server->on(QStringLiteral("GET"), QStringLiteral("/api/bot"), reply);
        QuibApi client(server->baseUrl(), nullptr, 60s);
        auto pending = capture(client.random());
        // Turns the event loop until the body has started to flow; only then is this thread made
        // busy.
        QTRY_VERIFY(server->bytesSent() > 0);
        // A plain sleep, not qWait: no events are handled for 1.5 s, so a cap enforced only by a
        // slot on this thread would come too late.
        QThread::msleep(1500);
        const auto outcome = QCoro::waitFor(std::move(pending));
        qInfo("%s: %lld body bytes sent", QTest::currentDataTag(), server->bytesSent());
        QVERIFY2(outcome.failure<TypeFailure>(), qPrintable(outcome.text()));
        // What was not read waits in the socket buffers, a few megabytes.
        QVERIFY2(server->bytesSent() < 4 * QuibApi::maxReplyBytes,
                 qPrintable(QString::number(server->bytesSent())));
    }

    // A page keeps every item the service sent, more than asked for too: the next
    // page starts after them, so an item left out here would never be shown.
    void pageKeepsEverythingSent_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("hasMore");
        // Builds the body by hand with ids from 1 to 100000; the comma is put in front of every
        // entry but the first.
        QByteArray many = "{\"items\": [";
        for (int id = 1; id <= 100000; ++id)
            many += (id > 1 ? ",{\"id\":" : "{\"id\":") + QByteArray::number(id) + '}';
        many += "]}";
        // Without a flag the count decides, and 100000 is no less than the 30 asked for, so more
        // is expected.
        QTest::newRow("100,000 items for 30") << many << 30 << 100000 << true;
        // Three items came for a page of two, but the flag still says that this was the end.
        QTest::newRow("has_more still read")
            << j("{'items': [{'id': 1}, {'id': 2}, {'id': 3}], 'has_more': false}") << 2 << 3
            << false;
    }
    void pageKeepsEverythingSent()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, perPage);
        QFETCH(int, count);
        QFETCH(bool, hasMore);
        server->on(QStringLiteral("GET"), QStringLiteral("/api/list"), json(200, body));
        QuibApi client(server->baseUrl(), nullptr, 20s);
        const auto outcome = run(client.list(1, perPage));
        QVERIFY2(outcome.value, qPrintable(outcome.text()));
        QCOMPARE(outcome.value->items.size(), count);
        // With the count, the first and last ids show that neither end of the page was cut.
        QCOMPARE(outcome.value->items.first().id(), 1);
        QCOMPARE(outcome.value->items.last().id(), count);
        QCOMPARE(outcome.value->hasMore, hasMore);
    }

    // Long texts within the cap: addresses past any real length count as absent (the
    // service's own address takes their place), shown texts are cut.
    void longTextsAreBounded()
    {
        const QByteArray mega(1024 * 1024, 'a');
        // Four members of 1 MiB each. j is applied to the pieces around them and not to the long
        // text, which has no quotes to turn.
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/3"),
                   json(200, j("{'item': {'id': 3, 'url': 'https://a.test/") + mega +
                                 j(".gif', 'page_url': 'https://a.test/") + mega +
                                 j("', 'image_url': 'https://a.test/") + mega +
                                 j("', 'markdown': '") + mega + j("'}}")));
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/4"),
                   json(404, j("{'error': {'message': '") + mega + j("'}}")));
        QuibApi client(server->baseUrl(), nullptr, 20s);

        const auto item = run(client.item(3));
        QVERIFY2(item.value, qPrintable(item.text()));
        // The plain url has nothing to replace it and stays empty, while the page and image
        // addresses are built from the service address and the id.
        QCOMPARE(item.value->url(), QString());
        QCOMPARE(item.value->pageUrl(), server->baseUrl() + QStringLiteral("/i/3"));
        QCOMPARE(item.value->imageUrl(), server->baseUrl() + QStringLiteral("/p/3"));
        // A long text is not dropped like an address but cut to exactly the greatest length.
        QCOMPARE(item.value->markdown(), QString(Item::maxMarkdownLength, QLatin1Char('a')));

        const auto missing = run(client.item(4));
        const auto failure = missing.failure<ApiException>();
        QVERIFY2(failure, qPrintable(missing.text()));
        QVERIFY(failure->message().startsWith(QStringLiteral("aaaa")));
        // The service's message is kept, but only its beginning reaches the user.
        QVERIFY2(failure->message().size() <= 300,
                 qPrintable(QString::number(failure->message().size())));
    }

    // The client sends its fixed headers and nothing the service or the machine adds.
    void noCookiesAndTheAppsOwnLanguage()
    {
        // Without this locale in effect, the language check below would pass on an English machine
        // and prove nothing, so the test stops here.
        QVERIFY2(QLocale::system().name().startsWith(QStringLiteral("de")),
                 "the test runs under a German machine locale");
        server->on(
            QStringLiteral("GET"), QStringLiteral("/api/bot"),
            Reply{
                200, itemBody, "application/json", 0, {{"Set-Cookie", "session=secret; Path=/"}}});
        QVERIFY(run(api->random()).value);
        QVERIFY(run(api->random()).value);
        // No reply is registered for this path, so the call fails, yet the request is recorded and
        // its headers can be checked like the others.
        QVERIFY(run(api->submit(QStringLiteral("https://a.test/x.png"))).failure<ApiException>());

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 3);
        for (const auto& request : requests) {
            // The cookie was set by the first reply, so the second and third requests are the ones
            // that would carry it.
            QCOMPARE(request.header("Cookie"), QByteArray());
            QCOMPARE(request.header("Accept-Language"), QByteArray("en-US"));
        }
    }

    // The rule for a redirect of the service, on an https service: its own origin
    // only (scheme, host and port).
    void redirectRule_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same origin") << "https://quib.app/api/other" << true;
        // Host names do not depend on case, so this is still the same origin.
        QTest::newRow("same host, capitals") << "https://QUIB.app/api/other" << true;
        // 443 is what https uses when no port is named, so both forms mean the same port and must
        // compare as equal.
        QTest::newRow("its default port named") << "https://quib.app:443/api/other" << true;
        QTest::newRow("same host, other port") << "https://quib.app:8443/api" << false;
        QTest::newRow("same host, http's port") << "https://quib.app:80/api" << false;
        QTest::newRow("down to http") << "http://quib.app/api/other" << false;
        QTest::newRow("other host") << "https://evil.test/api/bot" << false;
        QTest::newRow("www") << "https://www.quib.app/api/bot" << false;
        // The service's name is only the beginning of this host, which a comparison by prefix
        // would accept.
        QTest::newRow("host as a prefix") << "https://quib.app.evil.test/api" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://quib.app/api" << false;
        QTest::newRow("no host") << "https:///api" << false;
    }
    void redirectRule()
    {
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        // Only the rule is asked; no request is sent from this client.
        const QuibApi client(QStringLiteral("https://quib.app"));
        QCOMPARE(client.redirectAllowed(QUrl(to)), allowed);
    }

    // The same rule on the wire: a refused redirect is never followed, not even to
    // another server on the service's own host, and is no read of a closed reply
    // (a warning on standard error).
    void redirectsOnTheWire_data()
    {
        QTest::addColumn<QString>("location"); // %1: the server's port, %2: another's
        QTest::addColumn<bool>("followed");
        QTest::newRow("relative, same host") << "/api/item/8" << true;
        QTest::newRow("absolute, same host") << "http://127.0.0.1:%1/api/item/8" << true;
        QTest::newRow("same host, other port") << "http://127.0.0.1:%2/api/item/8" << false;
        // Both names lead to this machine, but the origin goes by the host as written, so
        // localhost is not 127.0.0.1.
        QTest::newRow("other host") << "http://localhost:%1/api/item/8" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void redirectsOnTheWire()
    {
        QFETCH(QString, location);
        QFETCH(bool, followed);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        // Offers the same item as the main server, so a redirect followed to it would succeed and
        // be recorded there.
        LoopbackServer other;
        for (LoopbackServer* each : {server.get(), &other})
            each->on(QStringLiteral("GET"), QStringLiteral("/api/item/8"),
                     json(200, j("{'item': {'id': 8}}")));
        // The ports are known only now, as the servers choose them when they start; rows without a
        // placeholder stay as they are.
        location.replace(QStringLiteral("%1"), QString::number(server->port()))
            .replace(QStringLiteral("%2"), QString::number(other.port()));
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/7"),
                   Reply{302, "", "text/plain", 0, {{"Location", location.toUtf8()}}});
        QuibApi client(server->baseUrl(), nullptr, 5s);
        const auto outcome = run(client.item(7));
        QCOMPARE(outcome.value.has_value(), followed);
        if (followed) QCOMPARE(outcome.value->id(), 8);
        QList<QString> paths;
        for (const auto& request : server->requests())
            paths.append(request.path);
        // The failed call alone would not show that the target was left alone, so the requests the
        // server received are searched too.
        QCOMPARE(paths.contains(QStringLiteral("/api/item/8")), followed);
        QVERIFY(other.requests().isEmpty());
    }

    void overlappingCalls()
    {
        // 150 ms is late enough for the second answer to overtake this one and still within the
        // deadline of 300 ms.
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/1"),
                   Reply{200, j("{'item': {'id': 1}}"), "application/json", 150});
        server->on(QStringLiteral("GET"), QStringLiteral("/api/item/2"),
                   json(200, j("{'item': {'id': 2}}")));
        auto first = capture(api->item(1));
        auto second = capture(api->item(2));
        // Both calls were started before either is waited for, and the later one is asked first;
        // each must get the item it named, whatever the order of the answers.
        QCOMPARE(QCoro::waitFor(second).value->id(), 2);
        QCOMPARE(QCoro::waitFor(first).value->id(), 1);
    }
};

int main(int argc, char** argv)
{
    // A German machine: nothing the client sends may follow its locale.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    // Qt takes up the locale from the environment when the application object is built, so both
    // variables have to be set before it.
    QCoreApplication app(argc, argv);
    TestQuibApi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_quib_api.moc"
