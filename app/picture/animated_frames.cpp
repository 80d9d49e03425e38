#include "picture/animated_frames.h"

#include "picture/picture_bytes.h"
#include "records/failure.h"
#include "util/async.h"
#include "util/logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <map>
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
        bool loopsForever = false;
    };

    explicit FrameReader(QByteArray bytes) : _bytes(std::move(bytes)) {}

    // The first frame (`fromStart`) or the one after the last read, scaled to
    // `pixels`; a null image once the animation has played all its loops or a
    // frame cannot be decoded. `closeAfter` lets go of the decoder's canvas before
    // returning, so the next call starts over.
    Frame next(bool fromStart, QSize pixels, bool closeAfter)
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
        frame.loopsForever = _loopsLeft < 0;
        if (closeAfter) {
            _reader.reset();
            _buffer.reset();
        }
        if (!frame.image.isNull() && frame.image.size() != pixels && pixels.isValid() &&
            !pixels.isEmpty())
            frame.image =
                frame.image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The scene graph would convert every frame on the window's thread as it
        // makes its texture; done here, once.
        frame.image = PictureBytes::forDrawing(std::move(frame.image));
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
        PictureBytes::readAs(*_reader, _bytes);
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

// The bytes all animations' kept frames take together; animations live on the
// window's thread only.
qint64& keptFramesTotal()
{
    static qint64 bytes = 0;
    return bytes;
}

// The decoder canvases that playing animations hold, and the animations waiting
// for room for theirs, oldest first; window's thread only, like the kept frames.
qint64& decoderCanvasTotal()
{
    static qint64 bytes = 0;
    return bytes;
}

QList<AnimatedFrames*>& waitingForCanvas()
{
    static QList<AnimatedFrames*> waiting;
    return waiting;
}

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the frame after one shown now is due: the next multiple of `delayMs` on
// the steady clock, so animations of one pace change together. A frame that came
// a little late keeps that beat; one that would then stay up for less than nine
// tenths of its delay waits for the beat after.
qint64 nextBeat(int delayMs)
{
    const qint64 now = steadyNowMs();
    const qint64 beat = now + delayMs - now % delayMs;
    return (beat - now) * 10 >= qint64(delayMs) * 9 ? beat : beat + delayMs;
}

} // namespace

// One timer for every animation: the frames due on a beat all change in one pass
// of the event loop, before the window draws, so it draws once for all of them.
class AnimationBeat : public QObject {
public:
    static AnimationBeat* instance()
    {
        static auto* beat = new AnimationBeat(QCoreApplication::instance());
        return beat;
    }

    void schedule(AnimatedFrames* frames, qint64 atMs)
    {
        cancel(frames);
        _due.emplace(atMs, frames);
        _arm();
    }

    void cancel(AnimatedFrames* frames)
    {
        for (auto it = _due.begin(); it != _due.end(); ++it) {
            if (it->second == frames) {
                _due.erase(it);
                break;
            }
        }
        _arm();
    }

private:
    explicit AnimationBeat(QObject* parent) : QObject(parent)
    {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, &AnimationBeat::_fire);
    }

    void _arm()
    {
        if (_due.empty()) {
            _timer.stop();
            return;
        }
        _timer.start(int(std::max<qint64>(0, _due.begin()->first - steadyNowMs())));
    }

    void _fire()
    {
        const qint64 now = steadyNowMs();
        QList<QPointer<AnimatedFrames>> dueNow;
        while (!_due.empty() && _due.begin()->first <= now) {
            dueNow.append(_due.begin()->second);
            _due.erase(_due.begin());
        }
        // Each may schedule itself again (or cancel another) as it goes.
        for (const QPointer<AnimatedFrames>& frames : std::as_const(dueNow))
            if (frames) frames->_onDue();
        _arm();
    }

    std::multimap<qint64, AnimatedFrames*> _due;
    QTimer _timer;
};

AnimatedFrames::AnimatedFrames(const QByteArray& bytes, int frameCount, QSize canvas,
                               QObject* parent)
    : QObject(parent), _reader(std::make_shared<FrameReader>(bytes)), _frameCount(frameCount),
      _canvasBytes(decoderCanvasBytes(canvas))
{
}

AnimatedFrames::~AnimatedFrames()
{
    AnimationBeat::instance()->cancel(this);
    _dropKept();
    waitingForCanvas().removeAll(this);
    _releaseCanvas();
}

qint64 AnimatedFrames::decoderCanvasBytes(QSize canvas)
{
    return qint64(std::max(canvas.width(), 1)) * std::max(canvas.height(), 1) * 4 * 2;
}

qint64 AnimatedFrames::decoderCanvasesHeld()
{
    return decoderCanvasTotal();
}

int AnimatedFrames::shownDelay(int frameDelayMs)
{
    return frameDelayMs < 20 ? 100 : frameDelayMs;
}

void AnimatedFrames::setTarget(QSize pixels)
{
    if (!pixels.isValid() || pixels.isEmpty() || pixels == _target) return;
    _target = pixels;
    _dropKept();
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
    AnimationBeat::instance()->cancel(this);
    _due = false;
    _waiting.reset();
    _dropKept();
    _waitingForCanvas = false;
    waitingForCanvas().removeAll(this);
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
    // A paused animation decodes its one frame on a canvas it lets go of at once;
    // so does a playing one that finds no room for its canvas yet, for its first
    // frame. The frames are decoded one at a time, so such a passing canvas is
    // one at most.
    bool closeAfter = !_playing;
    if (_playing && !_holdsCanvas && !_takeCanvas()) {
        if (!_frame.isNull()) {
            if (!_waitingForCanvas) waitingForCanvas().append(this);
            _waitingForCanvas = true;
            return;
        }
        closeAfter = true;
    }
    _decoding = true;
    Async::detach(_run(fromStart, closeAfter, _generation), lcImage, "decoding an animation frame");
}

bool AnimatedFrames::_takeCanvas()
{
    if (decoderCanvasTotal() + _canvasBytes > decoderCanvasLimit) return false;
    decoderCanvasTotal() += _canvasBytes;
    _holdsCanvas = true;
    return true;
}

void AnimatedFrames::_releaseCanvas()
{
    if (!_holdsCanvas) return;
    _holdsCanvas = false;
    decoderCanvasTotal() -= _canvasBytes;
    _wakeWaiting();
}

void AnimatedFrames::_wakeWaiting()
{
    // Oldest first; one that still finds no room stays in line.
    const QList<AnimatedFrames*> waiting = waitingForCanvas();
    for (AnimatedFrames* frames : waiting) {
        if (!waitingForCanvas().contains(frames) || frames->_holdsCanvas) continue;
        if (!frames->_takeCanvas()) continue;
        waitingForCanvas().removeAll(frames);
        frames->_waitingForCanvas = false;
        if (frames->_playing && !frames->_ended)
            frames->_decode(true);
        else
            frames->_releaseCanvas();
    }
}

QCoro::Task<void> AnimatedFrames::_run(bool fromStart, bool closeAfter, quint64 generation)
{
    QPointer<AnimatedFrames> self(this);
    std::function<FrameReader::Frame()> work = [reader = _reader, fromStart, pixels = _target,
                                                closeAfter] {
        return reader->next(fromStart, pixels, closeAfter);
    };
    FrameReader::Frame frame;
    try {
        frame = co_await Async::onWorker(animationPool(), std::move(work));
    } catch (...) {
        // A frame that cannot be decoded is a null image, handled below.
        qCWarning(lcImage).noquote()
            << "decoding an animation frame failed:" << failureText(std::current_exception());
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
        _closeReader(); // nothing more to decode: the canvas goes to others
        if (_frame.isNull())
            emit failed();
        else
            _ended = true; // it stays on its last frame
        co_return;
    }
    if (fromStart) _ended = false;
    Decoded decoded{std::move(frame.image), frame.index, frame.delayMs, frame.loopsForever};
    if (fromStart || _due) {
        _due = false;
        _show(std::move(decoded));
    } else {
        _waiting = std::move(decoded);
    }
}

void AnimatedFrames::_show(Decoded decoded)
{
    _keep(decoded);
    _frame = std::move(decoded.image);
    _index = decoded.index;
    if (_playing) {
        AnimationBeat::instance()->schedule(this, nextBeat(shownDelay(decoded.delayMs)));
        if (_allKept()) {
            // Every frame is at hand: the next is waiting already, and the
            // decoder's canvas can go.
            _waiting = _kept.at((_index + 1) % _frameCount);
            if (!_keptReaderClosed) _closeReader();
            _keptReaderClosed = true;
        } else {
            // The next frame is decoded while this one is up.
            _decode(false);
        }
    }
    emit frameChanged();
}

void AnimatedFrames::_keep(const Decoded& decoded)
{
    if (_allKept()) return;
    const bool inOrder = decoded.index == _kept.size() && decoded.image.size() == _target;
    if (!inOrder) {
        _dropKept();
        if (decoded.index != 0 || decoded.image.size() != _target) return;
    }
    if (_kept.isEmpty()) {
        // Room for the whole animation is taken at its first frame, or never.
        const qint64 need = qint64(_target.width()) * _target.height() * 4 * _frameCount;
        if (!decoded.loopsForever || _frameCount <= 1 || need > keptBytesEach ||
            keptFramesTotal() + need > keptBytesLimit)
            return;
        _keptBytes = need;
        keptFramesTotal() += need;
    }
    _kept.append(decoded);
}

void AnimatedFrames::_dropKept()
{
    _kept.clear();
    keptFramesTotal() -= _keptBytes;
    _keptBytes = 0;
    _keptReaderClosed = false;
}

void AnimatedFrames::_onDue()
{
    if (!_playing) return; // paused by another animation's change in the same pass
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
    // Those waiting for room queue their decodes behind this close.
    animationPool()->start([reader = _reader] { reader->close(); });
    _releaseCanvas();
}
