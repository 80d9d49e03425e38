#include "decoded_picture.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMovie>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdlib> // defines __GLIBC__ on glibc systems
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// The bytes all animations' kept frames may take together; pictures live on the
// window's thread only.
qint64& keptFrameBytes()
{
    static qint64 bytes = 0;
    return bytes;
}
} // namespace

DecodedPicture::DecodedPicture(const QByteArray& bytes) : _bytes(bytes)
{
    _buffer.setData(_bytes);
    _tick.setSingleShot(true);
    _tick.setTimerType(Qt::PreciseTimer);
    connect(&_tick, &QTimer::timeout, this, &DecodedPicture::_advance);
}

DecodedPicture::~DecodedPicture()
{
    // The movie reads from the buffer; it has to go first.
    _movie.reset();
    keptFrameBytes() -= _keptBytes;
}

std::optional<DecodedPicture::Header> DecodedPicture::readHeader(const QByteArray& bytes)
{
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    QImageReader reader(&probe);
    if (!reader.canRead()) return std::nullopt;
    Header header;
    header.size = reader.size();
    if (!header.size.isValid() || header.size.isEmpty()) return std::nullopt;
    // GIF and WebP files of a single frame are drawn as still pictures.
    // Counting a GIF's frames reads the whole file; done here, off the window's thread.
    header.frames = reader.supportsAnimation() ? reader.imageCount() : 1;
    header.animated = header.frames != 1;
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
    reader.setScaledSize(pixels);
    return reader.read();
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
    // Finding the reader for a picture's bytes loads the format plugins one by one
    // until one claims them; a tiny picture of each format the service serves
    // leaves every one of them loaded.
    QList<QByteArray> samples = {
        QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7")};
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::black);
    for (const char* format : {"png", "jpeg", "webp"}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (pixel.save(&out, format)) samples.append(out.data());
    }
    for (const QByteArray& sample : samples) {
        if (const std::optional<Header> header = readHeader(sample))
            decodeStill(sample, header->size);
    }
}

std::unique_ptr<DecodedPicture> DecodedPicture::open(const QByteArray& bytes, const Header& header)
{
    std::unique_ptr<DecodedPicture> picture(new DecodedPicture(bytes));
    picture->_sourceSize = header.size;
    picture->_frameCount = header.frames;
    if (header.animated) {
        picture->_buffer.open(QIODevice::ReadOnly);
        picture->_resizeMovie(header.size);
        if (!picture->_movie->isValid()) return nullptr;
    }
    return picture;
}

void DecodedPicture::_resizeMovie(QSize pixels)
{
    // A movie that has not read a frame yet only needs its size set.
    if (!_movie || _movie->currentFrameNumber() >= 0) {
        _movie.reset();
        _buffer.seek(0);
        _movie = std::make_unique<QMovie>(&_buffer, QByteArray(), nullptr);
        connect(_movie.get(), &QMovie::frameChanged, this, &DecodedPicture::_takeMovieFrame);
    }
    _movie->setScaledSize(pixels);
    _movieSize = pixels;
    _loopsPlayed = 0;
    keptFrameBytes() -= _keptBytes;
    _keptBytes = 0;
    // Frames of an animation that cannot say how long it is are never kept.
    const qint64 need = qint64(pixels.width()) * pixels.height() * 4 * _frameCount;
    const bool keep = _frameCount > 0 && need <= frameCacheBytes &&
                      keptFrameBytes() + need <= allFrameCachesBytes;
    if (keep) {
        _keptBytes = need;
        keptFrameBytes() += need;
    }
    _movie->setCacheMode(keep ? QMovie::CacheAll : QMovie::CacheNone);
}

int DecodedPicture::frameCount() const
{
    return _movie ? _frameCount : 1;
}

int DecodedPicture::currentFrame() const
{
    return _movie ? std::max(0, _movie->currentFrameNumber()) : 0;
}

bool DecodedPicture::rescale(QSize pixels)
{
    if (!_movie || !pixels.isValid() || pixels.isEmpty()) return false;
    if (pixels == _decodedFor && !_frame.isNull()) return true;
    // A new size starts the movie again from its first frame, so the picture is
    // never drawn at a stale size.
    _resizeMovie(pixels);
    _decodedFor = pixels;
    if (!_movie->jumpToFrame(0) && _frame.isNull()) return false;
    _takeMovieFrame();
    if (_playing) _scheduleNext();
    return !_frame.isNull();
}

void DecodedPicture::setStill(QImage image, QSize pixels)
{
    // An animation's first frame, decoded elsewhere: the movie goes on from there.
    if (_movie && pixels != _movieSize) _resizeMovie(pixels);
    _frame = std::move(image);
    _decodedFor = pixels;
    emit frameChanged();
}

void DecodedPicture::setPlaying(bool playing)
{
    if (!_movie || playing == _playing) return;
    _playing = playing;
    if (playing)
        _scheduleNext();
    else
        _tick.stop();
}

void DecodedPicture::_scheduleNext()
{
    int delay = _movie->nextFrameDelay();
    // A delay of 0 or 10 ms is an old way of saying "as fast as you can"; drawn
    // that fast it would cost a whole core, so it is shown at 10 frames a second.
    if (delay <= 10) delay = 100;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    _tick.start(int(delay - now % delay));
}

void DecodedPicture::_advance()
{
    if (!_playing || !_movie) return;
    if (_movie->currentFrameNumber() < 0) {
        // The first frame came from the worker and is already shown; the movie reads
        // its frames in order, so it reads that one again without showing it.
        _silent = true;
        _movie->jumpToFrame(0);
        _silent = false;
    }
    const int next = _movie->currentFrameNumber() + 1;
    const int count = _frameCount;
    const bool wraps = (count > 0 && next >= count) || !_movie->jumpToFrame(next) ||
                       _movie->currentFrameNumber() != next;
    if (wraps) {
        const int loops = _movie->loopCount();
        if (loops >= 0 && ++_loopsPlayed > loops) return; // played as often as it asks
        if (!_movie->jumpToFrame(0)) return;
    }
    _scheduleNext();
}

void DecodedPicture::_takeMovieFrame()
{
    if (_silent) return;
    QImage image = _movie->currentImage();
    if (image.isNull()) return;
    _frame = std::move(image);
    emit frameChanged();
}
