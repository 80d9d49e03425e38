#include "picture/decoded_picture.h"

#include "picture/animated_frames.h"
#include "picture/picture_bytes.h"
#include "records/failure.h"
#include "util/async.h"
#include "util/logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdlib> // defines __GLIBC__ on glibc systems
#include <functional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

DecodedPicture::DecodedPicture(const QByteArray& bytes) : _bytes(bytes) {}

DecodedPicture::~DecodedPicture()
{
    _gone->store(true);
}

std::optional<DecodedPicture::Header> DecodedPicture::readHeader(const QByteArray& bytes)
{
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    QImageReader reader(&probe);
    PictureBytes::readAs(reader, bytes);
    if (!reader.canRead()) return std::nullopt;
    Header header;
    header.size = reader.size();
    if (!header.size.isValid() || header.size.isEmpty()) return std::nullopt;
    header.canvas = header.size;
    if (reader.format() == "gif" && bytes.size() >= 10) {
        // The logical screen, after the six bytes of the signature.
        const auto at = [&bytes](int i) { return int(quint8(bytes.at(i))); };
        header.canvas = header.canvas.expandedTo({at(6) | at(7) << 8, at(8) | at(9) << 8});
    }
    // GIF and WebP files of a single frame are drawn as still pictures.
    header.frameCount = reader.supportsAnimation() ? reader.imageCount() : 1;
    header.animated = header.frameCount != 1;
    return header;
}

QImage DecodedPicture::decodeStill(const QByteArray& bytes, QSize pixels,
                                   const std::atomic_bool* cancelled)
{
    if (!pixels.isValid() || pixels.isEmpty()) return {};
    if (cancelled && cancelled->load()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    PictureBytes::readAs(reader, bytes);
    reader.setScaledSize(pixels);
    return PictureBytes::forDrawing(reader.read());
}

QThreadPool* DecodedPicture::decodingPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return created;
    }();
    return pool;
}

void DecodedPicture::releaseScratchSoon()
{
#if defined(__GLIBC__)
    // Decoding a large picture at a small size passes through full-size buffers.
    // Once glibc has seen one such buffer freed it keeps later ones in the
    // worker's heap, where their pages stay resident after use; trimming after a
    // burst of decodes hands them back without slowing the decodes themselves.
    static QTimer* quiet = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [] { decodingPool()->start([] { malloc_trim(0); }); });
        return timer;
    }();
    quiet->start();
#endif
}

void DecodedPicture::warmUp()
{
    // The first picture of each kind the service serves loads that kind's image
    // plugin; a tiny picture of each, read here, has them loaded before the first
    // card. Read, not written: Qt looks for a writer in every plugin it has (TIFF,
    // MNG, ICNS …) and would leave them all, with their libraries, resident.
    const QList<QByteArray> samples = {
        QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"),
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABAQAAAAA3bvkkAAAACklEQVQI12NgAAAAAgAB"
            "4iG8MwAAAABJRU5ErkJggg=="),
        QByteArray::fromBase64(
            "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8M"
            "CgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/E"
            "ABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q=="),
        QByteArray::fromBase64("UklGRiQAAABXRUJQVlA4IBgAAAAwAQCdASoBAAEAAgA0JaQAA3AA/vv9UAA=")};
    for (const QByteArray& sample : samples) {
        if (const std::optional<Header> header = readHeader(sample))
            decodeStill(sample, header->size);
    }
}

bool DecodedPicture::tooLargeToPlay(const Header& header)
{
    return header.animated &&
           AnimatedFrames::decoderCanvasBytes(header.canvas) > AnimatedFrames::decoderCanvasLimit;
}

bool DecodedPicture::letsGoOfBytes(const QByteArray& bytes, const Header& header)
{
    return !header.animated && bytes.size() >= rereadFrom;
}

std::unique_ptr<DecodedPicture> DecodedPicture::open(const QByteArray& bytes, const Header& header,
                                                     Reread reread)
{
    std::unique_ptr<DecodedPicture> picture(new DecodedPicture(bytes));
    picture->_sourceSize = header.size;
    if (!header.animated) picture->_reread = std::move(reread);
    if (tooLargeToPlay(header)) return nullptr;
    if (header.animated) {
        picture->_frames =
            std::make_unique<AnimatedFrames>(bytes, header.frameCount, header.canvas);
        DecodedPicture* p = picture.get();
        QObject::connect(p->_frames.get(), &AnimatedFrames::frameChanged, p,
                         &DecodedPicture::frameChanged);
        QObject::connect(p->_frames.get(), &AnimatedFrames::failed, p, &DecodedPicture::failed);
    }
    return picture;
}

int DecodedPicture::frameCount() const
{
    return _frames ? _frames->frameCount() : 1;
}

int DecodedPicture::currentFrame() const
{
    return _frames ? _frames->currentFrame() : 0;
}

const QImage& DecodedPicture::frame() const
{
    if (!_frames) return _frame;
    return _frames->frame().isNull() ? _seed : _frames->frame();
}

void DecodedPicture::seed(const QImage& frame)
{
    if (frame.isNull()) return;
    if (_frames) {
        _seed = frame;
        return;
    }
    if (!_frame.isNull()) return;
    _frame = frame;
    _decodedFor = frame.size();
    _letGoOfBytes();
}

void DecodedPicture::_letGoOfBytes()
{
    if (_reread && !_frame.isNull() && _bytes.size() >= rereadFrom) _bytes = QByteArray();
}

void DecodedPicture::showAt(QSize pixels)
{
    if (!pixels.isValid() || pixels.isEmpty() || pixels == _decodedFor) return;
    if (_frames) {
        // The animation decodes its own frames on a worker, at the size last asked for.
        _frames->setTarget(pixels);
        _decodedFor = pixels;
        return;
    }
    if (pixels == _decoding) return;
    if (_bytes.isEmpty() && _reread) _bytes = _reread();
    if (_bytes.isEmpty()) {
        // Gone from the disk cache meanwhile: the frame it has is shown scaled.
        qCDebug(lcImage) << "a picture's file is gone from the cache; its frame stays at"
                         << _decodedFor;
        return;
    }
    _decoding = pixels;
    Async::detach(_decodeStill(pixels), lcImage, "decoding a picture");
}

QCoro::Task<void> DecodedPicture::_decodeStill(QSize pixels)
{
    QPointer<DecodedPicture> self(this);
    std::function<QImage()> work = [bytes = _bytes, pixels, gone = _gone] {
        return decodeStill(bytes, pixels, gone.get());
    };
    QImage image;
    try {
        image = co_await Async::onWorker(decodingPool(), std::move(work));
    } catch (...) {
        // A failed decode is a null image, handled below (out of memory, most likely).
        qCWarning(lcImage).noquote()
            << "decoding a picture failed:" << failureText(std::current_exception());
    }
    releaseScratchSoon();
    if (!self || _decoding != pixels) co_return; // gone, or a newer size was asked for
    _decoding = QSize();
    if (image.isNull()) {
        emit failed();
        co_return;
    }
    _frame = std::move(image);
    _decodedFor = pixels;
    _letGoOfBytes();
    emit frameChanged();
}

void DecodedPicture::setPlaying(bool playing)
{
    if (_frames) _frames->setPlaying(playing);
}

bool DecodedPicture::playing() const
{
    return _frames && _frames->playing();
}
