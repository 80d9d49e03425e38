#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <memory>
#include <optional>

class FrameReader;

// Plays an animated GIF or WebP from its encoded bytes. Frames are decoded one
// at a time on a worker thread and scaled there to the size they are shown at,
// so the window's thread only ever swaps in a small finished image. At most one
// frame is being decoded and at most one waits for its turn, beside the frame
// shown; the decoder's full-size canvas exists only while the animation plays.
class AnimatedFrames : public QObject {
    Q_OBJECT
public:
    AnimatedFrames(const QByteArray& bytes, int frameCount, QObject* parent = nullptr);
    ~AnimatedFrames() override;

    // How long a frame stays up for the delay its file asks for. Delays under
    // 20 ms (and missing ones) become 100 ms, as browsers play them: a file that
    // asks for 0 ms would otherwise be drawn as fast as the machine allows.
    static int shownDelay(int frameDelayMs);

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
    struct Decoded {
        QImage image;
        int index = 0;
        int delayMs = 0;
    };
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
    QTimer _timer;
};
