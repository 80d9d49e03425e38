#include "loopback_server.h"
#include "platform/platform.h"
#include "platform_services.h"
#include "widgets/item_image.h"

#include <QBuffer>
#include <QImageWriter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray encode(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return buffer.data();
}

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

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
QByteArray animatedWebp(const QList<QImage>& frames, int frameMs)
{
    const QSize size = frames.first().size();
    QByteArray chunks;
    chunks += riffChunk("VP8X", le(0x02, 1) + le(0, 3) + le(size.width() - 1, 3) +
                                    le(size.height() - 1, 3));
    chunks += riffChunk("ANIM", le(0xff000000, 4) + le(0, 2));
    for (const QImage& frame : frames) {
        const QByteArray still = encode(frame, "webp");
        const QByteArray bitstream = still.mid(12); // drop "RIFF", size and "WEBP"
        chunks += riffChunk("ANMF", le(0, 3) + le(0, 3) + le(size.width() - 1, 3) +
                                        le(size.height() - 1, 3) + le(frameMs, 3) + le(0x02, 1) +
                                        bitstream);
    }
    return QByteArray("RIFF") + le(quint32(4 + chunks.size()), 4) + QByteArray("WEBP") + chunks;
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
    void init()
    {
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
                   {200, encode(filled({64, 32}, Qt::red), "png"), "image/png"});
        const QUrl url(server->baseUrl() + "/i/wide.png");

        std::unique_ptr<ItemImage> first(place(url, {100, 100}));
        QTRY_COMPARE(first->status(), ItemImage::Ready);
        QCOMPARE(first->aspectRatio(), 2.0);
        first.reset();

        // A second run: a fresh access manager on the same cache, the server gone.
        Platform::reset();
        _network.reset();
        server.reset();
        _network = std::make_unique<DiskCacheImageNetwork>(_cacheDir->path());
        Platform::registerImageNetwork(_network.get());
        std::unique_ptr<ItemImage> second(place(url, {100, 100}));
        QTRY_COMPARE(second->status(), ItemImage::Ready);
        QCOMPARE(second->aspectRatio(), 2.0);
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
            << 500 << encode(filled({8, 8}, Qt::blue), "png") << QByteArray("image/png");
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
                                         encode(filled({8, 8}, Qt::red), "png").toBase64());
    }
    void failsForAddressesThatAreNotWeb()
    {
        QFETCH(QString, address);
        const QString file = _cacheDir->filePath(QStringLiteral("local.png"));
        QVERIFY(filled({8, 8}, Qt::red).save(file));
        std::unique_ptr<ItemImage> image(place(QUrl(address.arg(file)), {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QCOMPARE(image->decodedSize(), QSize());
    }

    void failsWithoutAnImageNetwork()
    {
        Platform::reset();
        LoopbackServer& server = *_server;
        server.on("GET", "/i/a.png", {200, encode(filled({8, 8}, Qt::red), "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/a.png"), {100, 100}));
        QTRY_COMPARE(image->status(), ItemImage::Failed);
        QVERIFY(server.requests().isEmpty());
    }

    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSizeF>("itemSize");
        QTest::addColumn<QSize>("decoded");
        // The source is 2000 × 1000.
        QTest::newRow("compact tile") << "cover" << true << QSizeF(100, 0) << QSize(100, 50);
        QTest::newRow("contain") << "contain" << false << QSizeF(100, 100) << QSize(100, 50);
        QTest::newRow("cover") << "cover" << false << QSizeF(100, 100) << QSize(200, 100);
        QTest::newRow("never above the source")
            << "contain" << false << QSizeF(4000, 4000) << QSize(2000, 1000);
    }

    void decodesAtTheShownSize()
    {
        QFETCH(QString, fit);
        QFETCH(bool, compact);
        QFETCH(QSizeF, itemSize);
        QFETCH(QSize, decoded);
        LoopbackServer& server = *_server;
        server.on("GET", "/i/big.png",
                  {200, encode(filled({2000, 1000}, Qt::green), "png"), "image/png"});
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
                  {200, encode(filled({1000, 1000}, Qt::green), "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/big.png"), {100, 100}));
        QTRY_COMPARE(image->decodedSize(), QSize(100, 100));
        image->setSize({300, 300});
        QTRY_COMPARE(image->decodedSize(), QSize(300, 300));
    }

    // Decoding runs beside the window's thread; when the size changes again before
    // a decode is back, the last size asked for is the one that stays.
    void theLastSizeWinsWhileDecodesOverlap()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/big.png",
                  {200, encode(filled({1000, 1000}, Qt::green), "png"), "image/png"});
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
        const QList<QImage> frames = {filled({40, 20}, Qt::red), filled({40, 20}, Qt::green),
                                      filled({40, 20}, Qt::blue)};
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
        const QList<QImage> frames = {filled(frameSize, Qt::red), filled(frameSize, Qt::green),
                                      filled(frameSize, Qt::blue)};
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
                  {200, encode(filled({30, 30}, Qt::red), "webp"), "image/webp"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/still.webp"), {60, 60}));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QVERIFY(!image->playing());
    }

    void destroyingWhileLoadingIsHarmless()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/slow.png",
                  {200, encode(filled({8, 8}, Qt::red), "png"), "image/png", 200});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/slow.png"), {50, 50}));
        QTest::qWait(20);
        image.reset();
        QTest::qWait(300);
    }

    void aNewSourceReplacesTheLoadingOne()
    {
        LoopbackServer& server = *_server;
        server.on("GET", "/i/slow.png",
                  {200, encode(filled({10, 40}, Qt::red), "png"), "image/png", 200});
        server.on("GET", "/i/fast.png",
                  {200, encode(filled({40, 10}, Qt::red), "png"), "image/png"});
        std::unique_ptr<ItemImage> image(place(QUrl(server.baseUrl() + "/i/slow.png"), {50, 50}));
        QTest::qWait(20);
        image->setSource(QUrl(server.baseUrl() + "/i/fast.png"));
        QTRY_COMPARE(image->status(), ItemImage::Ready);
        QTest::qWait(300);
        QCOMPARE(image->aspectRatio(), 4.0);
    }

private:
    ItemImage* place(const QUrl& url, QSizeF size)
    {
        auto* image = new ItemImage;
        image->setParentItem(_window->contentItem());
        image->setSize(size);
        image->setSource(url);
        return image;
    }

    std::unique_ptr<LoopbackServer> _server;
    std::unique_ptr<QTemporaryDir> _cacheDir;
    std::unique_ptr<DiskCacheImageNetwork> _network;
    std::unique_ptr<QQuickWindow> _window;
};

QTEST_MAIN(TestItemImage)
#include "tst_item_image.moc"
