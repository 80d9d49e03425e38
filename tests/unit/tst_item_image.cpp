#include "loopback_server.h"
#include "picture/animated_frames.h"
#include "picture/decoded_picture.h"
#include "picture/picture_load.h"
#include "platform/platform.h"
#include "platform_services.h"
#include "resident_memory.h"
#include "test_pictures.h"
#include "util/memory_trim.h"
#include "util/startup_trace.h"
#include "widgets/item_image.h"

#include <QAbstractNetworkCache>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <thread>

// Memory freed goes back at once, so what a test sees of peak memory is what the
// code holds, not what the sanitizer keeps of it to catch a late use.
extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}

namespace {

QByteArray le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

QByteArray riffChunk(const char* fourcc, const QByteArray& payload)
{
    QByteArray chunk(fourcc, 4);
    chunk += le(quint32(payload.size()), 4) + payload;
    if (payload.size() % 2) chunk.append('\0');
    return chunk;
}

// An animated WebP put together from still frames that Qt writes: the RIFF
// container with a VP8X header, an ANIM chunk and one ANMF chunk per frame.
// The canvas is the frames' size unless `canvas` names a larger one.
QByteArray animatedWebp(const QList<QImage>& frames, int frameMs, QSize canvas = {})
{
    const QSize size = canvas.isValid() ? canvas : frames.first().size();
    QByteArray chunks;
    chunks += riffChunk("VP8X", le(0x02, 1) + le(0, 3) + le(size.width() - 1, 3) +
                                    le(size.height() - 1, 3));
    chunks += riffChunk("ANIM", le(0xff000000, 4) + le(0, 2));
    for (const QImage& frame : frames) {
        const QByteArray still = encodeImage(frame, "webp");
        const QByteArray bitstream = still.mid(12); // drop "RIFF", size and "WEBP"
        chunks += riffChunk("ANMF", le(0, 3) + le(0, 3) + le(frame.width() - 1, 3) +
                                        le(frame.height() - 1, 3) + le(frameMs, 3) + le(0x02, 1) +
                                        bitstream);
    }
    return QByteArray("RIFF") + le(quint32(4 + chunks.size()), 4) + QByteArray("WEBP") + chunks;
}

// An animated GIF of solid frames on a canvas of `size`, one palette colour each.
// Codes are written 8 bits wide with a clear code every 100 pixels, so the
// LZW table never grows past that width and the data is one byte per pixel.
// With a `canvas` larger than `size`, the frames take its top left corner.
QByteArray animatedGif(QSize size, const QList<QColor>& colours, int delayCs, QSize canvas = {})
{
    auto le16 = [](int v) { return le(quint32(v), 2); };
    QByteArray out("GIF89a");
    const QSize screen = canvas.isValid() ? canvas : size;
    out += le16(screen.width()) + le16(screen.height());
    out += QByteArray("\xF6\x00\x00", 3); // a global table of 128 colours
    for (int i = 0; i < 128; ++i) {
        const QColor c = i < colours.size() ? colours[i] : QColor(Qt::black);
        out += char(c.red());
        out += char(c.green());
        out += char(c.blue());
    }
    out += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    for (int frame = 0; frame < colours.size(); ++frame) {
        out += QByteArray("\x21\xF9\x04\x04", 4) + le16(delayCs) + QByteArray("\x00\x00", 2);
        out += char(0x2C);
        out += le16(0) + le16(0) + le16(size.width()) + le16(size.height());
        out += QByteArray("\x00\x07", 2); // no local table; 7-bit minimum code size
        QByteArray codes;
        const int pixels = size.width() * size.height();
        for (int i = 0; i < pixels; ++i) {
            if (i % 100 == 0) codes += char(0x80); // clear
            codes += char(frame);
        }
        codes += char(0x81); // end of data
        for (int at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out += char(block.size());
            out += block;
        }
        out += char(0);
    }
    return out + char(0x3B);
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffff;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(QByteArray(type, 4) + data), crc.data());
    return length + QByteArray(type, 4) + data + crc;
}

// A black 8-bit grey PNG of `side` × `side`: a few kilobytes that need side²
// bytes of pixels once decoded.
QByteArray blackGreyPng(int side)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(side), header.data());
    qToBigEndian(quint32(side), header.data() + 4);
    header[8] = 8; // bits per sample; colour type 0 (grey) and the rest stay 0
    const QByteArray rows(qsizetype(side) * (side + 1), '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// Lets a test run the polish step itself, several times between two frames.
class PolishedImage : public ItemImage {
public:
    using ItemImage::updatePolish;
};

} // namespace

class TestItemImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The trace is read once per process: on for the whole run, into a file of
        // this test's own.
        QVERIFY(_traceDir.isValid());
        qputenv("QUIB_TRACE", _traceDir.filePath(QStringLiteral("trace")).toLocal8Bit());
        QVERIFY(StartupTrace::enabled());
    }

    void init()
    {
        _gateOpen = std::make_shared<std::atomic_bool>(false);
        _server = std::make_unique<LoopbackServer>();
        _cacheDir = std::make_unique<QTemporaryDir>();
        _network = std::make_unique<DiskCacheImageNetwork>(_cacheDir->path());
        Platform::registerImageNetwork(_network.get());
        _window = std::make_unique<QQuickWindow>();
        _window->resize(400, 400);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        _gateOpen->store(true);
        _window.reset();
        Platform::reset();
        // The access manager goes first: its open connections would keep the
        // server's workers waiting.
        _network.reset();
        _server.reset();
        _cacheDir.reset();
    }

    void loadsAndShowsTheCachedPictureOffline()
    {
        auto& server = _server;
        server->on("GET", "/i/wide.png",
                   {200, plainPicture({64, 32}, Qt::red, "png"), "image/png"});
        const QUrl url(server->baseUrl() + "/i/wide.png");

        std::unique_ptr<ItemImage> first(place(url, {100, 100}));
        QTRY_COMPARE(first->status(), ItemImage::Ready);
        QCOMPARE(first->aspectRatio(), 2.0);
        first.reset();

        // A second run: a fresh access manager on the same cache, the server gone,
        // and nothing of the first run in memory.
        PictureLoad::forgetRecent();
        Platform::reset();
        _network.reset();
        server.reset();
        _network = std::make_unique<DiskCacheImageNetwork>(_cacheDir->path());
        Platform::registerImageNetwork(_network.get());
        std::unique_ptr<ItemImage> second(place(url, {100, 100}));
        QTRY_COMPARE(second->status(), ItemImage::Ready);
        QCOMPARE(second->aspectRatio(), 2.0);
    }

    // The trace's "shown:" line, which the bench times acts by, is written when the
    // picture is on screen: a picture made ready out of the window or clipped away
    // (the pager's next page, a scrolled grid's tile) is written once it comes into
    // view, and once only.
    void theTraceSaysShownOnlyOnceThePictureIsInView_data()
    {
        QTest::addColumn<bool>("clipped");
        QTest::newRow("outside the window") << false;
        QTest::newRow("clipped by a parent") << true;
    }
    void theTraceSaysShownOnlyOnceThePictureIsInView()
    {
        QFETCH(bool, clipped);
        _server->on("GET", "/i/later.png",
                    {200, plainPicture({40, 40}, Qt::red, "png"), "image/png"});
        const QUrl url(_server->baseUrl() + "/i/later.png");
        const QString line = QStringLiteral("shown:") + url.toString() + QLatin1Char(' ');
        const auto written = [&] {
            QFile file(_traceDir.filePath(QStringLiteral("trace")));
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
            return int(QString::fromUtf8(file.readAll()).count(line));
        };
        QQuickItem clip(_window->contentItem());
        clip.setSize({100, 100});
        clip.setClip(clipped);
        std::unique_ptr<ItemImage> image(place(url, {80, 80}));
        image->setParentItem(&clip);
        image->setPosition(clipped ? QPointF(0, 150) : QPointF(450, 0));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QTest::qWait(50);
        QCOMPARE(written(), 0);

        image->setPosition({10, 10});
        QTRY_COMPARE(written(), 1);
        image->setPosition({12, 12});
        QTest::qWait(50);
        QCOMPARE(written(), 1);
    }

    // A screen about to be shown (the stash tab) has its pictures read from the disk
    // cache and decoded ahead: an item then shows the picture at once, with no
    // request, offline too, and decodes its own size after. Nothing is prepared of
    // a picture the cache does not hold.
    void aPicturePreparedFromTheCacheComesBackAtOnce()
    {
        _server->on("GET", "/i/kept.png",
                    {200, plainPicture({64, 32}, Qt::red, "png"), "image/png"});
        const QUrl url(_server->baseUrl() + "/i/kept.png");
        const QUrl never(_server->baseUrl() + "/i/never.png");
        std::unique_ptr<ItemImage> first(place(url, {100, 100}));
        QTRY_COMPARE(first->status(), ItemImage::Ready);
        first.reset();
        PictureLoad::forgetRecent();
        _server.reset();

        QCoro::waitFor(PictureLoad::prepare(url, {40, 40}));
        QCoro::waitFor(PictureLoad::prepare(never, {40, 40}));
        std::unique_ptr<ItemImage> again(place(url, {80, 40}));
        QCOMPARE(again->status(), ItemImage::Ready);
        QCOMPARE(again->aspectRatio(), 2.0);
        QTRY_COMPARE(again->decodedSize(), QSize(64, 32));
        std::unique_ptr<ItemImage> other(place(never, {80, 40}));
        QCOMPARE(other->status(), ItemImage::Loading);
        // Its fetch (to a server that is gone) ends before the network does.
        QTRY_COMPARE(other->status(), ItemImage::Failed);
    }

    // The deck makes its top card anew after a swipe, the stash and the item screen
    // show what a card or a tile has just shown: the same picture comes back at once,
    // with no spinner in between and no request, a still picture at its size with
    // no decode, an animation from the frame shown until it has its own.
    void aPictureShownAMomentAgoComesBackAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("still") << plainPicture({64, 32}, Qt::red, "png") << QByteArray("image/png");
        QTest::newRow("animated") << animatedGif({40, 20}, {Qt::red, Qt::green, Qt::blue}, 10)
                                  << QByteArray("image/gif");
    }
    void aPictureShownAMomentAgoComesBackAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, type);
        _server->on("GET", "/i/again", {200, bytes, type});
        const QUrl url(_server->baseUrl() + "/i/again");
        std::unique_ptr<ItemImage> first(place(url, {80, 40}));
        QTRY_COMPARE(first->status(), ItemImage::Ready);
        QTRY_VERIFY(first->decodedSize().isValid());
        const QSize decoded = first->decodedSize();
        const qsizetype requests = _server->requests().size();

        std::unique_ptr<ItemImage> again(place(url, {80, 40}));
        QCOMPARE(again->status(), ItemImage::Ready);
        QCOMPARE(again->decodedSize(), decoded);
        QCOMPARE(again->aspectRatio(), 2.0);
        QCOMPARE(_server->requests().size(), requests);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("404") << 404 << QByteArray("not here") << QByteArray("text/plain");
        QTest::newRow("not a picture")
            << 200 << QByteArray("<html>hello</html>") << QByteArray("image/png");
        QTest::newRow("empty body") << 200 << QByteArray() << QByteArray("image/gif");
        QTest::newRow("server error")
            << 500 << plainPicture({8, 8}, Qt::blue, "png") << QByteArray("image/png");
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        LoopbackServer& server = *_server;
        server.on("GET", "/i/x.png", {status, body, contentType});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/x.png"), {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QCOMPARE(image->decodedSize(), QSize());
    }

    void failsWhenTheServerCannotBeReachedAndNothingIsCached()
    {
        QUrl url;
        {
            LoopbackServer gone;
            url = QUrl(gone.baseUrl() + "/i/never.png");
        }
        std::unique_ptr<ItemImage> image(place(url, {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
    }

    // Only web addresses are fetched: a reply naming a file of this machine, or
    // carrying the picture in the address itself, shows the failed state.
    void failsForAddressesThatAreNotWeb_data()
    {
        QTest::addColumn<QString>("address"); // %1: a real picture file on this machine
        QTest::newRow("file") << "file://%1";
        QTest::newRow("file with a host") << "file://localhost%1";
        QTest::newRow("data") << "data:image/png;base64," +
                                     QString::fromLatin1(
                                         plainPicture({8, 8}, Qt::red, "png").toBase64());
    }
    void failsForAddressesThatAreNotWeb()
    {
        QFETCH(QString, address);
        const QString file = _cacheDir->filePath(QStringLiteral("local.png"));
        QVERIFY(filledImage({8, 8}, Qt::red).save(file));
        std::unique_ptr<ItemImage> image(place(QUrl(address.arg(file)), {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QCOMPARE(image->decodedSize(), QSize());
    }

    void failsWithoutAnImageNetwork()
    {
        Platform::reset();
        LoopbackServer& server = *_server;
        server.on("GET", "/i/a.png", {200, plainPicture({8, 8}, Qt::red, "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/a.png"), {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QVERIFY(server.requests().isEmpty());
    }

    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<ItemImage::Fit>("fit");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSizeF>("itemSize");
        QTest::addColumn<QSize>("decoded");
        // The source is 2000 × 1000.
        QTest::newRow("compact tile")
            << ItemImage::Fit::Cover << true << QSizeF(100, 0) << QSize(100, 50);
        QTest::newRow("contain") << ItemImage::Fit::Contain << false << QSizeF(100, 100)
                                 << QSize(100, 50);
        QTest::newRow("cover") << ItemImage::Fit::Cover << false << QSizeF(100, 100)
                               << QSize(200, 100);
        QTest::newRow("never above the source")
            << ItemImage::Fit::Contain << false << QSizeF(4000, 4000) << QSize(2000, 1000);
    }

    void decodesAtTheShownSize()
    {
        QFETCH(ItemImage::Fit, fit);
        QFETCH(bool, compact);
        QFETCH(QSizeF, itemSize);
        QFETCH(QSize, decoded);
        LoopbackServer& server = *_server;
        server.on("GET", "/i/big.png",
                  {200, plainPicture({2000, 1000}, Qt::green, "png"), "image/png"});
        std::unique_ptr<ItemImage> image(new ItemImage);
        image->setFit(fit);
        image->setCompact(compact);
        image->setParentItem(_window->contentItem());
        image->setSize(itemSize);
        image->setSource(QUrl(server.baseUrl() + "/i/big.png"));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QCOMPARE(image->decodedSize(), decoded);
        if (compact) QCOMPARE(image->implicitHeight(), 50.0);
    }

    void compactIsSquareUntilThePictureIsKnown()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/missing.png", {404, "", "text/plain"});
        std::unique_ptr<ItemImage> image(new ItemImage);
        image->setCompact(true);
        image->setParentItem(_window->contentItem());
        image->setWidth(120);
        QCOMPARE(image->implicitHeight(), 120.0);
        image->setSource(QUrl(server.baseUrl() + "/i/missing.png"));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QCOMPARE(image->implicitHeight(), 120.0);
    }

    void decodesAgainWhenResized()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/big.png",
                  {200, plainPicture({1000, 1000}, Qt::green, "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/big.png"), {100, 100}));
        QTRY_COMPARE(image->decodedSize(), QSize(100, 100));
        image->setSize({300, 300});
        QTRY_COMPARE(image->decodedSize(), QSize(300, 300));
    }

    // A large still picture shown small holds its frame, not its file, when the disk
    // cache can give the file back: a resize reads it from there, asking the server
    // nothing, and a file gone from the cache meanwhile leaves the frame it has shown.
    // A file the server forbids keeping is held, so a resize can still decode it.
    void aLargePictureHoldsItsFileOnlyWhenItCannotReadItAgain_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<bool>("holdsTheFile");
        QTest::newRow("kept by the disk cache")
            << QByteArray("public, max-age=31536000, immutable") << false;
        QTest::newRow("not to be kept") << QByteArray("no-store") << true;
    }
    void aLargePictureHoldsItsFileOnlyWhenItCannotReadItAgain()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(bool, holdsTheFile);
        // Noise: a file as large as its pixels, far larger than the frame shown.
        QImage noise(512, 512, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate());
        const QByteArray file = encodeImage(noise, "png");
        QVERIFY(file.size() > 8 * DecodedPicture::rereadFrom);
        _server->on("GET", "/i/large.png",
                    {200, file, "image/png", 0, {{"Cache-Control", cacheControl}}});
        const QUrl url(_server->baseUrl() + "/i/large.png");
        PictureLoad::forgetRecent();
        const qint64 before = ResidentMemory::liveHeapBytes();

        std::unique_ptr<ItemImage> image(place(url, {50, 50}));
        QTRY_COMPARE(image->decodedSize(), QSize(50, 50));
        const auto held = [before] { return ResidentMemory::liveHeapBytes() - before; };
        if (holdsTheFile) {
            QVERIFY2(held() >= file.size(), qPrintable(QString::number(held())));
        } else {
            // The fetch's last buffers go with the event loop's next turns.
            QTRY_VERIFY2(held() < file.size() / 2, qPrintable(QString::number(held())));
        }

        const qsizetype requests = _server->requests().size();
        image->setSize({100, 100});
        QTRY_COMPARE(image->decodedSize(), QSize(100, 100));
        QCOMPARE(_server->requests().size(), requests);
        if (holdsTheFile) return;
        _network->manager()->cache()->clear();
        image->setSize({150, 150});
        QTest::qWait(200);
        QCOMPARE(image->status(), ItemImage::Ready);
        QCOMPARE(image->decodedSize(), QSize(100, 100));
    }

    // Decoding runs beside the window's thread; when the size changes again before
    // a decode is back, the last size asked for is the one that stays.
    void theLastSizeWinsWhileDecodesOverlap()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/big.png",
                  {200, plainPicture({1000, 1000}, Qt::green, "png"), "image/png"});
        auto image = std::make_unique<PolishedImage>();
        image->setParentItem(_window->contentItem());
        image->setSize({100, 100});
        image->setSource(QUrl(server.baseUrl() + "/i/big.png"));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        for (const int side : {600, 300, 800, 200}) {
            image->setSize({qreal(side), qreal(side)});
            image->updatePolish();
        }
        QTRY_COMPARE(image->decodedSize(), QSize(200, 200));
        QTest::qWait(200);
        QCOMPARE(image->decodedSize(), QSize(200, 200));
        QCOMPARE(image->status(), ItemImage::Ready);
    }

    void playsAnAnimatedWebpOnlyWhileShown()
    {
        const QList<QImage> frames = {filledImage({40, 20}, Qt::red),
                                      filledImage({40, 20}, Qt::green),
                                      filledImage({40, 20}, Qt::blue)};
        LoopbackServer& server = *_server;
        server.on("GET", "/i/anim.webp", {200, animatedWebp(frames, 30), "image/webp"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/anim.webp"), {80, 40}));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QCOMPARE(image->frameCount(), 3);
        QCOMPARE(image->decodedSize(), QSize(80, 40).boundedTo({40, 20}));
        QVERIFY(image->playing());
        const int start = image->currentFrame();
        QTRY_VERIFY(image->currentFrame() != start);

        image->setVisible(false);
        QVERIFY(!image->playing());
        image->setVisible(true);
        QVERIFY(image->playing());

        image->setX(1000); // outside the 400-wide window
        QVERIFY(!image->playing());
        image->setX(0);
        QVERIFY(image->playing());

        _window->hide();
        QTRY_VERIFY(!image->playing());
        const int paused = image->currentFrame();
        QTest::qWait(120);
        QCOMPARE(image->currentFrame(), paused);
        _window->show();
        QTRY_VERIFY(image->playing());
    }

    // After its last frame an animation starts over and keeps going, whether its
    // frames are kept for the next round or decoded again each time.
    void anAnimationGoesRoundAgain_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::newRow("frames kept") << QSize(40, 20);
        // Too many bytes to keep: every frame is decoded as it comes.
        QTest::newRow("frames decoded each round") << QSize(1200, 900);
    }
    void anAnimationGoesRoundAgain()
    {
        QFETCH(QSize, frameSize);
        const QList<QImage> frames = {filledImage(frameSize, Qt::red),
                                      filledImage(frameSize, Qt::green),
                                      filledImage(frameSize, Qt::blue)};
        LoopbackServer& server = *_server;
        server.on("GET", "/i/anim.webp", {200, animatedWebp(frames, 30), "image/webp"});
        std::unique_ptr<ItemImage> image(
            place(QUrl(server.baseUrl() + "/i/anim.webp"), QSizeF(frameSize)));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QTRY_COMPARE(image->currentFrame(), 2);
        QTRY_COMPARE(image->currentFrame(), 0);
        QTRY_COMPARE(image->currentFrame(), 1);
        QCOMPARE(image->decodedSize(), frameSize);
    }

    void aStillWebpIsNotAnimated()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/still.webp",
                  {200, plainPicture({30, 30}, Qt::red, "webp"), "image/webp"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/still.webp"), {60, 60}));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QVERIFY(!image->playing());
    }

    void destroyingWhileLoadingIsHarmless()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/slow.png",
                  {200, plainPicture({8, 8}, Qt::red, "png"), "image/png", 200});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/slow.png"), {50, 50}));
        QTest::qWait(20);
        image.reset();
        QTest::qWait(300);
    }

    // Pictures let go together (a grid scrolled, a deck turned) give their memory back
    // once, after the burst, not once per picture on the window's thread.
    void picturesLetGoTogetherAreTrimmedOnceAfter()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/tile.png", {200, plainPicture({64, 64}, Qt::red, "png"), "image/png"});
        for (int burst = 0; burst < 2; ++burst) {
            std::vector<std::unique_ptr<ItemImage>> images;
            for (int i = 0; i < 20; ++i)
                images.emplace_back(place(QUrl(server.baseUrl() + "/i/tile.png"), {50, 50}));
            QTRY_VERIFY(std::all_of(images.begin(), images.end(), [](const auto& image) {
                return image->status() == ItemImage::Ready;
            }));
            const int before = MemoryTrim::count();
            images.clear();
            QCOMPARE(MemoryTrim::count(), before);
            QTRY_COMPARE(MemoryTrim::count(), before + 1);
            QTest::qWait(int(2 * MemoryTrim::quiet.count()));
            QCOMPARE(MemoryTrim::count(), before + 1);
        }
    }

    void aNewSourceReplacesTheLoadingOne()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/slow.png",
                  {200, plainPicture({10, 40}, Qt::red, "png"), "image/png", 200});
        server.on("GET", "/i/fast.png", {200, plainPicture({40, 10}, Qt::red, "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/slow.png"), {50, 50}));
        QTest::qWait(20);
        image->setSource(QUrl(server.baseUrl() + "/i/fast.png"));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QTest::qWait(300);
        QCOMPARE(image->aspectRatio(), 4.0);
    }

    // Six downloads that never finish fill the access manager's connections to
    // a host; every other picture from there would wait behind them. They give way
    // at their deadline, or (with the deadline far off) once they have gone
    // without a byte for a moment.
    void stalledDownloadsGiveWay_data()
    {
        QTest::addColumn<int>("deadline");
        QTest::addColumn<int>("stallTimeout");
        QTest::newRow("at their deadline") << 300 << 60000;
        QTest::newRow("once quiet") << 60000 << 300;
    }
    void stalledDownloadsGiveWay()
    {
        QFETCH(int, deadline);
        QFETCH(int, stallTimeout);
        LoopbackServer& server = *_server;
        stallOn("/i/stalled.png");
        server.on("GET", "/i/quick.png",
                  {200, plainPicture({20, 10}, Qt::red, "png"), "image/png"});
        std::vector<std::unique_ptr<ItemImage>> stalled;
        for (int i = 0; i < 6; ++i) {
            stalled.emplace_back(
                place(QUrl(server.baseUrl() + "/i/stalled.png?" + QString::number(i)), {50, 50},
                      deadline, stallTimeout));
            stalled.back()->setX(i * 55);
        }
        QTRY_COMPARE(server.requests().size(), 6);
        // Its own deadline is far off: it waits in the queue only until theirs.
        std::unique_ptr<ItemImage> quick(place(QUrl(server.baseUrl() + "/i/quick.png"), {50, 50}));
        quick->setY(100);
        QTRY_COMPARE(quick->status(), ItemImage::Ready);
        for (const auto& image : stalled)
            QTRY_COMPARE(image->status(), ItemImage::Failed);

        // The server answers again: a retry loads the picture, and so does
        // showing the window again (with time enough on a loaded machine).
        _gateOpen->store(true);
        for (const auto& image : stalled)
            image->setDeadline(30000);
        stalled[0]->retry();
        QTRY_COMPARE(stalled[0]->status(), ItemImage::Ready);
        QCOMPARE(stalled[1]->status(), ItemImage::Failed);
        _window->hide();
        _window->show();
        for (const auto& image : stalled)
            QTRY_COMPARE(image->status(), ItemImage::Ready);
    }

    // A picture hidden while it downloads lets go of its connection, and
    // downloads again once it is shown.
    void aDownloadNobodySeesIsDropped_data()
    {
        QTest::addColumn<bool>("windowHidden");
        QTest::newRow("the item hidden") << false;
        QTest::newRow("the window hidden") << true;
    }

    void aDownloadNobodySeesIsDropped()
    {
        QFETCH(bool, windowHidden);
        LoopbackServer& server = *_server;
        stallOn("/i/stalled.png");
        server.on("GET", "/i/quick.png",
                  {200, plainPicture({20, 10}, Qt::red, "png"), "image/png"});
        std::vector<std::unique_ptr<ItemImage>> stalled;
        for (int i = 0; i < 6; ++i)
            stalled.emplace_back(
                place(QUrl(server.baseUrl() + "/i/stalled.png?" + QString::number(i)), {50, 50}));
        QTRY_COMPARE(server.requests().size(), 6);
        if (windowHidden)
            _window->hide();
        else
            for (const auto& image : stalled)
                image->setVisible(false);
        // The next picture's request reaches the server (a hidden window draws
        // nothing, so it is not decoded until shown).
        std::unique_ptr<ItemImage> quick(place(QUrl(server.baseUrl() + "/i/quick.png"), {50, 50}));
        QTRY_COMPARE(server.requests().size(), 7);
        QCOMPARE(server.requests().last().path, QStringLiteral("/i/quick.png"));
        QCOMPARE(stalled[0]->status(), ItemImage::Loading);

        _gateOpen->store(true);
        if (windowHidden) {
            _window->show();
        } else {
            stalled[0]->setVisible(true);
            QTRY_COMPARE(stalled[0]->status(), ItemImage::Ready);
            QCOMPARE(stalled[1]->status(), ItemImage::Loading);
            for (const auto& image : stalled)
                image->setVisible(true);
        }
        for (const auto& image : stalled)
            QTRY_COMPARE(image->status(), ItemImage::Ready);
        QTRY_COMPARE(quick->status(), ItemImage::Ready);
    }

    // Past the bound the body is not read; a picture of the bound itself loads.
    void aPictureBodyIsBounded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<ItemImage::Status>("expected");
        QTest::newRow("at the bound") << ItemImage::MaxPictureBytes << ItemImage::Ready;
        QTest::newRow("one byte over") << ItemImage::MaxPictureBytes + 1 << ItemImage::Failed;
    }

    void aPictureBodyIsBounded()
    {
        QFETCH(qint64, size);
        QFETCH(ItemImage::Status, expected);
        // A PNG decoder stops at the picture's end; what follows it is padding.
        QByteArray body = plainPicture({30, 20}, Qt::green, "png");
        body.append(QByteArray(size - body.size(), '\0'));
        LoopbackServer& server = *_server;
        server.on("GET", "/i/heavy.png", {200, body, "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/heavy.png"), {60, 40}));
        QTRY_COMPARE_WITH_TIMEOUT(image->status(), expected, 20000);
    }

    // The bound holds while the window's thread is busy and the body pours in,
    // whatever the headers say or leave out.
    void aHugePictureIsCutAtTheBound_data()
    {
        QTest::addColumn<bool>("declareLength");
        QTest::newRow("with its length") << true;
        QTest::newRow("chunked") << false;
    }
    void aHugePictureIsCutAtTheBound()
    {
        QFETCH(bool, declareLength);
        LoopbackServer::Reply reply{200, plainPicture({30, 20}, Qt::green, "png"), "image/png"};
        reply.streamed = qint64(256) << 20;
        reply.declareLength = declareLength;
        _server->on("GET", "/i/huge.png", reply);
        std::unique_ptr<ItemImage> image(place(QUrl(_server->baseUrl() + "/i/huge.png"), {60, 40}));
        QTRY_VERIFY(_server->bytesSent() > 0);
        QThread::msleep(1500); // the window's thread busy with something else
        QTRY_COMPARE_WITH_TIMEOUT(image->status(), ItemImage::Failed, 30000);
        qInfo("%s: %lld body bytes sent", QTest::currentDataTag(), _server->bytesSent());
        QVERIFY2(_server->bytesSent() < 2 * ItemImage::MaxPictureBytes,
                 qPrintable(QString::number(_server->bytesSent())));
    }

    // Decoding keeps Qt's own bound of 128 MB for one image's pixels: a small file
    // that would need more fails instead of taking the memory.
    void picturesNeedingTooManyPixelsFail()
    {
        QCOMPARE(QImageReader::allocationLimit(), 128);
        LoopbackServer& server = *_server;
        server.on("GET", "/i/vast.png", {200, blackGreyPng(12000), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/vast.png"), {100, 100}));
        QTRY_COMPARE_WITH_TIMEOUT(image->status(), ItemImage::Failed, 20000);
    }

    // A kilobyte of animation can name a canvas of hundreds of megabytes that its
    // decoder holds while it plays. An animation whose canvas is larger than all
    // animations may hold together is refused; a smaller one plays while its
    // canvas fits beside the others', and waits on its first frame until one is
    // let go. Ten frames at 400 × 400 are more than an animation keeps, so a
    // playing one decodes every frame, every round.
    void decoderCanvasesAreBounded_data()
    {
        QList<QImage> dots;
        QList<QColor> colours;
        for (int i = 0; i < 10; ++i) {
            colours << QColor::fromHsv(i * 36, 255, 255);
            dots << filledImage({1, 1}, colours.last());
        }
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("refused");
        QTest::newRow("GIF, 5600² canvas")
            << animatedGif({1, 1}, colours, 10, {5600, 5600}) << QByteArray("image/gif") << true;
        QTest::newRow("WebP, 5600² canvas")
            << animatedWebp(dots, 100, {5600, 5600}) << QByteArray("image/webp") << true;
        QTest::newRow("GIF, 2800² canvas")
            << animatedGif({1, 1}, colours, 10, {2800, 2800}) << QByteArray("image/gif") << false;
        QTest::newRow("WebP, 2800² canvas")
            << animatedWebp(dots, 100, {2800, 2800}) << QByteArray("image/webp") << false;
    }

    void decoderCanvasesAreBounded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, refused);
        QVERIFY(body.size() < 2048);
        _server->on("GET", "/i/vast", {200, body, contentType});
        const qint64 before = ResidentMemory::resetPeak();
        std::vector<std::unique_ptr<ItemImage>> images;
        QSet<int> advanced; // the pictures that showed a frame after their first
        qint64 mostHeld = 0;
        for (int i = 0; i < 6; ++i) {
            images.emplace_back(place(QUrl(_server->baseUrl() + "/i/vast"), {400, 400}));
            ItemImage* image = images.back().get();
            connect(image, &ItemImage::frameChanged, image, [image, &advanced, &mostHeld, i] {
                if (image->currentFrame() != 0) advanced.insert(i);
                mostHeld = std::max(mostHeld, AnimatedFrames::decoderCanvasesHeld());
            });
        }
        for (const auto& image : images)
            QTRY_COMPARE_WITH_TIMEOUT(image->status(),
                                      refused ? ItemImage::Failed : ItemImage::Ready, 60000);
        if (!refused) {
            QCOMPARE(images.front()->frameCount(), 10);
            // One plays at a time, the others wait on their first frame (one that
            // has ended its rounds hands its canvas on to the next).
            QTRY_VERIFY(!advanced.isEmpty());
            advanced.clear();
            QTest::qWait(1500);
            QVERIFY2(advanced.size() <= 2, qPrintable(QString::number(advanced.size())));
        }
        QVERIFY(mostHeld <= AnimatedFrames::decoderCanvasLimit);
        const qint64 grown = ResidentMemory::peak() - before;
        qInfo("peak resident memory grew by %lld MB", grown >> 20);
        // One canvas held and one in passing; the decoders of all six would hold
        // 6 × 136 MB for the large GIF, twice that for the WebP.
        QVERIFY2(grown < 300 * 1024 * 1024, qPrintable(QString::number(grown >> 20) + " MB"));
        if (!refused) {
            // Hidden, those playing let go of their canvas, and another one plays.
            QTRY_VERIFY(!advanced.isEmpty());
            const QSet<int> playing = advanced;
            for (const int i : playing)
                images[i]->setVisible(false);
            advanced.clear();
            QTRY_VERIFY(!advanced.isEmpty());
            QVERIFY(!advanced.intersects(playing));
        }
        images.clear();
        QTRY_COMPARE(AnimatedFrames::decoderCanvasesHeld(), 0);
    }

    void shownFrameDelays_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("none given") << -1 << 100;
        QTest::newRow("0 ms") << 0 << 100;
        QTest::newRow("19 ms") << 19 << 100;
        QTest::newRow("20 ms") << 20 << 20;
        QTest::newRow("70 ms") << 70 << 70;
    }

    void shownFrameDelays()
    {
        QFETCH(int, asked);
        QFETCH(int, shown);
        QCOMPARE(AnimatedFrames::shownDelay(asked), shown);
    }

    // An animation that asks for no delay at all is played at ten frames a
    // second, not as fast as the machine can draw.
    void shortFrameDelaysArePlayedAtATenthOfASecond_data()
    {
        const QList<QImage> frames = {filledImage({40, 20}, Qt::red),
                                      filledImage({40, 20}, Qt::green),
                                      filledImage({40, 20}, Qt::blue)};
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("GIF, 0 ms")
            << animatedGif({40, 20}, {Qt::red, Qt::green, Qt::blue}, 0) << QByteArray("image/gif");
        QTest::newRow("WebP, 0 ms") << animatedWebp(frames, 0) << QByteArray("image/webp");
        QTest::newRow("WebP, 10 ms") << animatedWebp(frames, 10) << QByteArray("image/webp");
    }

    void shortFrameDelaysArePlayedAtATenthOfASecond()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        LoopbackServer& server = *_server;
        server.on("GET", "/i/fast", {200, body, contentType});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/fast"), {40, 20}));
        QTRY_VERIFY(image->playing());
        // A frame never comes sooner than asked; a busy machine only makes it later.
        QElapsedTimer since;
        QList<qint64> gaps;
        connect(image.get(), &ItemImage::frameChanged, image.get(), [&] {
            if (since.isValid()) gaps.append(since.elapsed());
            since.start();
        });
        QTRY_VERIFY(gaps.size() >= 4);
        for (const qint64 gap : std::as_const(gaps))
            QVERIFY2(gap >= 90, qPrintable(QStringLiteral("a frame after %1 ms").arg(gap)));
    }

    void animationFramesComeAtTheShownSize()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/anim.gif",
                  {200, animatedGif({200, 100}, {Qt::red, Qt::green, Qt::blue, Qt::yellow}, 2),
                   "image/gif"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/anim.gif"), {100, 100}));
        QTRY_VERIFY(image->playing());
        QCOMPARE(image->frameCount(), 4);
        QSet<int> seen;
        QList<QSize> sizes;
        connect(image.get(), &ItemImage::frameChanged, image.get(), [&] {
            seen.insert(image->currentFrame());
            sizes.append(image->decodedSize());
        });
        QTRY_COMPARE(seen.size(), 4);
        for (const QSize& size : std::as_const(sizes))
            QCOMPARE(size, QSize(100, 50));

        // Shown smaller, the following frames come smaller.
        image->setSize({50, 50});
        QTRY_COMPARE(image->decodedSize(), QSize(50, 25));
        seen.clear();
        sizes.clear();
        QTRY_COMPARE(seen.size(), 4);
        for (const QSize& size : std::as_const(sizes))
            QCOMPARE(size, QSize(50, 25));
    }

private:
    // Answers `path` only once the gate opens (at the latest when the test ends).
    void stallOn(const QString& path)
    {
        const QByteArray png = plainPicture({20, 20}, Qt::blue, "png");
        _server->on("GET", path, [gate = _gateOpen, png](const LoopbackServer::Request&) {
            for (int i = 0; i < 3000 && !gate->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return LoopbackServer::Reply{200, png, "image/png"};
        });
    }

    ItemImage* place(const QUrl& url, QSizeF size, int deadline = 30000, int stallTimeout = 5000)
    {
        auto* image = new ItemImage;
        image->setDeadline(deadline);
        image->setStallTimeout(stallTimeout);
        image->setParentItem(_window->contentItem());
        image->setSize(size);
        image->setSource(url);
        return image;
    }

    QTemporaryDir _traceDir;
    std::unique_ptr<LoopbackServer> _server;
    std::unique_ptr<QTemporaryDir> _cacheDir;
    std::unique_ptr<DiskCacheImageNetwork> _network;
    std::unique_ptr<QQuickWindow> _window;
    std::shared_ptr<std::atomic_bool> _gateOpen = std::make_shared<std::atomic_bool>(false);
};

QTEST_MAIN(TestItemImage)
#include "tst_item_image.moc"
