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
// Frames change on the steady clock's multiples of their delay, not on a timer
// started whenever the picture arrived: animations of the same pace change in
// the same moment and the window draws once for all of them.
class AnimatedFrames : public QObject {
    Q_OBJECT
public:
    AnimatedFrames(const QByteArray& bytes, int frameCount, QObject* parent = nullptr);
    ~AnimatedFrames() override;

    // How long a frame stays up for the delay its file asks for. Delays under
    // 20 ms (and missing ones) become 100 ms, as browsers play them: a file that
    // asks for 0 ms would otherwise be drawn as fast as the machine allows.
    static int shownDelay(int frameDelayMs);
    // How many bytes of frames one animation, and all of them together, may keep.
    static constexpr qint64 keptBytesEach = 4 * 1024 * 1024;
    static constexpr qint64 keptBytesLimit = 12 * 1024 * 1024;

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
    QCoro::Task<void> _run(bool fromStart, quint64 generation);
    void _show(Decoded decoded);
    void _onDue();
    void _closeReader();

    std::shared_ptr<FrameReader> _reader;
    int _frameCount = 0;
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
