#include "animated_frames.h"

#include "util/async.h"
#include "util/logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

// The decoding side of an animation: a reader over the encoded bytes that moves
// forward one frame per call. Used only from the animation thread, one call at
// a time; the mutex keeps that true should the pool ever grow.
class FrameReader {
public:
    struct Frame {
        QImage image;
        int index = 0;
        int delayMs = 0;
    };

    explicit FrameReader(QByteArray bytes) : _bytes(std::move(bytes)) {}

    // The first frame (`fromStart`) or the one after the last read, scaled to
    // `pixels`; a null image once the animation has played all its loops or a
    // frame cannot be decoded.
    Frame next(bool fromStart, QSize pixels)
    {
        std::lock_guard lock(_mutex);
        if (fromStart || !_reader) {
            _open();
            _loopsLeft = _reader->loopCount();
        }
        Frame frame = _read();
        if (frame.image.isNull() && _index > 0 && _loopsLeft != 0) {
            // Past the last frame: start the next round.
            if (_loopsLeft > 0) --_loopsLeft;
            _open();
            frame = _read();
        }
        if (!frame.image.isNull() && frame.image.size() != pixels && pixels.isValid() &&
            !pixels.isEmpty())
            frame.image =
                frame.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return frame;
    }

    // Lets go of the decoder and its full-size canvas; the next call starts over.
    void close()
    {
        std::lock_guard lock(_mutex);
        _reader.reset();
        _buffer.reset();
    }

private:
    void _open()
    {
        _reader.reset();
        _buffer = std::make_unique<QBuffer>();
        _buffer->setData(_bytes);
        _buffer->open(QIODevice::ReadOnly);
        _reader = std::make_unique<QImageReader>(_buffer.get());
        _index = 0;
    }

    Frame _read()
    {
        Frame frame;
        if (!_reader->canRead()) return frame;
        frame.image = _reader->read();
        if (frame.image.isNull()) return frame;
        frame.index = _index++;
        frame.delayMs = _reader->nextImageDelay();
        return frame;
    }

    std::mutex _mutex;
    QByteArray _bytes;
    std::unique_ptr<QBuffer> _buffer;
    std::unique_ptr<QImageReader> _reader;
    int _index = 0;
    int _loopsLeft = 0; // -1: for ever
};

namespace {

// One thread for every animation, apart from the still pictures' pool: frames are
// decoded in the order asked for, a reader's close never overtakes its last
// decode, and a slow animation slows itself down instead of the stills.
QThreadPool* animationPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return pool;
}

} // namespace

AnimatedFrames::AnimatedFrames(const QByteArray& bytes, int frameCount, QObject* parent)
    : QObject(parent), _reader(std::make_shared<FrameReader>(bytes)), _frameCount(frameCount)
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &AnimatedFrames::_onDue);
}

AnimatedFrames::~AnimatedFrames() = default;

int AnimatedFrames::shownDelay(int frameDelayMs)
{
    return frameDelayMs < 20 ? 100 : frameDelayMs;
}

void AnimatedFrames::setTarget(QSize pixels)
{
    if (!pixels.isValid() || pixels.isEmpty() || pixels == _target) return;
    _target = pixels;
    // A playing animation takes the new size with its next frame.
    if (_frame.isNull() || !_playing) _decode(true);
}

void AnimatedFrames::setPlaying(bool playing)
{
    if (playing == _playing) return;
    _playing = playing;
    if (playing) {
        // The reader was let go on pause, so playing starts over.
        if (!_ended && _target.isValid()) _decode(true);
        return;
    }
    _timer.stop();
    _due = false;
    _waiting.reset();
    // A restart asked for by playing is dropped; one still needed for a first
    // frame is kept.
    if (!_frame.isNull()) _restartAfter = false;
    ++_generation;
    _closeReader();
}

void AnimatedFrames::_decode(bool fromStart)
{
    if (fromStart) ++_generation;
    if (_decoding) {
        // One decode at a time; a restart waits for the one in flight.
        if (fromStart) _restartAfter = true;
        return;
    }
    _decoding = true;
    Async::detach(_run(fromStart, _generation), lcImage, "decoding an animation frame");
}

QCoro::Task<void> AnimatedFrames::_run(bool fromStart, quint64 generation)
{
    QPointer<AnimatedFrames> self(this);
    std::function<FrameReader::Frame()> work = [reader = _reader, fromStart, pixels = _target] {
        return reader->next(fromStart, pixels);
    };
    FrameReader::Frame frame;
    try {
        frame = co_await QtConcurrent::run(animationPool(), std::move(work));
    } catch (...) {
        // A frame that cannot be decoded is a null image, handled below.
    }
    if (!self) co_return;
    _decoding = false;
    if (_restartAfter) {
        _restartAfter = false;
        _decode(true);
        co_return;
    }
    if (generation != _generation) co_return;
    // Only a playing animation keeps its decoder's canvas.
    if (!_playing) _closeReader();
    if (frame.image.isNull()) {
        if (_frame.isNull())
            emit failed();
        else
            _ended = true; // it stays on its last frame
        co_return;
    }
    if (fromStart) _ended = false;
    Decoded decoded{std::move(frame.image), frame.index, frame.delayMs};
    if (fromStart || _due) {
        _due = false;
        _show(std::move(decoded));
    } else {
        _waiting = std::move(decoded);
    }
}

void AnimatedFrames::_show(Decoded decoded)
{
    _frame = std::move(decoded.image);
    _index = decoded.index;
    if (_playing) {
        // The next frame is decoded while this one is up.
        _timer.start(shownDelay(decoded.delayMs));
        _decode(false);
    }
    emit frameChanged();
}

void AnimatedFrames::_onDue()
{
    if (!_waiting) {
        _due = true; // shown as soon as it is decoded
        return;
    }
    Decoded next = std::move(*_waiting);
    _waiting.reset();
    _show(std::move(next));
}

void AnimatedFrames::_closeReader()
{
    animationPool()->start([reader = _reader] { reader->close(); });
}
