#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <memory>
#include <optional>

class AnimationBeat;
class FrameReader;

// Why a player of our own rather than Qt's AnimatedImage/QMovie: QMovie reads from
// a random-access device, so it cannot play an animated WebP as it comes from the
// network at all; and measured on the log's two animated tiles (a 12-frame GIF and
// a 16-frame WebP, 80 ms each, 10 s offscreen, bench/RESULTS.md), this player costs
// 192 ms of CPU where two AnimatedImage items cost 233 ms (0.82×). The first version,
// which decoded every frame again on the window's thread with one timer per
// picture, cost 3.3× the stock item; the kept frames and the shared beat below are
// what brought it under.
//
// Plays an animated GIF or WebP from its encoded bytes. Frames are decoded one
// at a time on a worker thread and scaled there to the size they are shown at,
// so the window's thread only ever swaps in a small finished image. At most one
// frame is being decoded and at most one waits for its turn, beside the frame
// shown; the decoder's full-size canvas exists only while the animation plays.
//
// A short animation that loops for ever keeps its frames at the shown size once
// it has played them, so later rounds decode nothing; the kept frames go when it
// pauses or changes size, and all animations together keep a bounded amount.
//
// The decoder of a playing animation holds a canvas of the picture's full size
// between frames, whatever size the frames themselves are: a file of a kilobyte
// can name a canvas of hundreds of megabytes. Those canvases are bounded together
// (decoderCanvasLimit): an animation that finds no room shows its first frame and
// plays once another one lets go of its canvas.
// Frames change on the steady clock's multiples of their delay, not on a timer
// started whenever the picture arrived: animations of the same pace change in
// the same moment and the window draws once for all of them.
class AnimatedFrames : public QObject {
    Q_OBJECT
public:
    AnimatedFrames(const QByteArray& bytes, int frameCount, QSize canvas,
                   QObject* parent = nullptr);
    ~AnimatedFrames() override;

    // How long a frame stays up for the delay its file asks for. Delays under
    // 20 ms (and missing ones) become 100 ms, as browsers play them: a file that
    // asks for 0 ms would otherwise be drawn as fast as the machine allows.
    static int shownDelay(int frameDelayMs);
    // How many bytes of frames one animation, and all of them together, may keep.
    static constexpr qint64 keptBytesEach = 4 * 1024 * 1024;
    static constexpr qint64 keptBytesLimit = 12 * 1024 * 1024;
    // What a decoder holds for a canvas of that size: the canvas and a copy of it
    // as a frame leaves (the WebP decoder composes on one and hands out the other).
    static qint64 decoderCanvasBytes(QSize canvas);
    // How many bytes the canvases of all playing animations may take together;
    // an animation whose canvas alone is larger is never played (DecodedPicture
    // shows it as a still picture).
    static constexpr qint64 decoderCanvasLimit = 96 * 1024 * 1024;
    // The canvases held by playing animations now (for tests).
    static qint64 decoderCanvasesHeld();

    // The size frames are decoded at. Before the first frame, or while paused,
    // the animation starts over from its first frame at that size; while it
    // plays, the next frames come at that size.
    void setTarget(QSize pixels);
    QSize target() const { return _target; }
    void setPlaying(bool playing);
    bool playing() const { return _playing; }

    const QImage& frame() const { return _frame; }
    int frameCount() const { return _frameCount; }
    int currentFrame() const { return _index; }

signals:
    void frameChanged();
    // The first frame could not be decoded.
    void failed();

private:
    friend class AnimationBeat;
    struct Decoded {
        QImage image;
        int index = 0;
        int delayMs = 0;
        bool loopsForever = false;
    };
    void _keep(const Decoded& decoded);
    void _dropKept();
    bool _allKept() const { return _frameCount > 0 && _kept.size() == _frameCount; }
    void _decode(bool fromStart);
    QCoro::Task<void> _run(bool fromStart, bool closeAfter, quint64 generation);
    void _show(Decoded decoded);
    void _onDue();
    void _closeReader();
    bool _takeCanvas();
    void _releaseCanvas();
    static void _wakeWaiting();

    std::shared_ptr<FrameReader> _reader;
    int _frameCount = 0;
    qint64 _canvasBytes = 0;
    // Counted in the canvases held: the decoder may keep its canvas between frames.
    bool _holdsCanvas = false;
    // Waiting for room for its canvas, on its first frame.
    bool _waitingForCanvas = false;
    QSize _target;
    bool _playing = false;
    QImage _frame;
    int _index = 0;
    bool _ended = false;
    // The decode in flight; a newer generation makes its frame worthless.
    bool _decoding = false;
    quint64 _generation = 0;
    bool _restartAfter = false;
    std::optional<Decoded> _waiting;
    bool _due = false;
    // Frames 0, 1, … at `_target`, with their delays; counted against all kept frames.
    QList<Decoded> _kept;
    qint64 _keptBytes = 0;
    bool _keptReaderClosed = false;
};
