#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AnimatedFrames;
class QThreadPool;

// One downloaded picture, decoded only at the pixel size it is shown at. A still
// picture keeps just its current decoded image; an animated GIF or WebP plays
// from the encoded bytes a frame at a time, decoded and scaled on a worker
// thread, so only the frames near the one shown exist as pixels. The encoded
// bytes are kept so a resize can decode again at the new size, except those of a
// large still picture that can be read again (from the disk cache): its decoded
// frame is all it holds, and a resize reads the file again.
//
// Reading the header and decoding a still picture are plain functions over the
// bytes, so they can run on a worker thread; the object itself lives on the
// thread that shows it.
class DecodedPicture : public QObject {
    Q_OBJECT
public:
    struct Header {
        QSize size;
        // What its decoder draws frames on: a GIF's screen can be far larger than
        // the size Qt reports for it (its first frame's).
        QSize canvas;
        bool animated = false;
        int frameCount = 1;
    };
    // The picture's size and whether it moves; nothing when the bytes are not a
    // picture that can be read. Safe on any thread.
    static std::optional<Header> readHeader(const QByteArray& bytes);
    // A still picture decoded at `pixels`; null when it cannot be decoded, or when
    // `cancelled` is set before the work starts. Safe on any thread.
    static QImage decodeStill(const QByteArray& bytes, QSize pixels,
                              const std::atomic_bool* cancelled = nullptr);
    // Where pictures are read and decoded: one thread fewer than the machine has
    // cores (at least one), so the window's thread always has a core of its own
    // however many pictures a fast scroll asks for.
    static QThreadPool* decodingPool();
    // Asks for the decoders' scratch memory to go back to the system once decoding
    // has been quiet for a moment. Call on the window's thread after each decode.
    static void releaseScratchSoon();
    // Loads the image format plugins once, so the first picture does not pay for
    // it; meant to be started on a worker thread early.
    static void warmUp();

    // An animation whose decoder would hold more than all animations together may
    // (AnimatedFrames::decoderCanvasLimit). It is not shown at all: even its first
    // frame alone, decoded as a still picture, passes through a few such canvases.
    static bool tooLargeToPlay(const Header& header);
    // Gives a picture's encoded bytes again once it let go of them; empty when
    // they are gone.
    using Reread = std::function<QByteArray()>;
    // A still picture's file at least this large is let go of once decoded, when
    // it can be read again; a smaller one costs less to keep than to read again.
    static constexpr qsizetype rereadFrom = 64 * 1024;
    // Whether a picture of `bytes` and `header` that can be read again holds only
    // its decoded frame.
    static bool letsGoOfBytes(const QByteArray& bytes, const Header& header);

    // The picture for bytes whose header was read (readHeader); none for one too
    // large to play. With `reread`, a large still picture lets go of its bytes
    // once it has a frame (`bytes` may then be empty for one seeded with a frame).
    static std::unique_ptr<DecodedPicture> open(const QByteArray& bytes, const Header& header,
                                                Reread reread = {});
    ~DecodedPicture() override;

    const QByteArray& bytes() const { return _bytes; }
    QSize sourceSize() const { return _sourceSize; }
    bool animated() const { return _frames != nullptr; }
    int frameCount() const;
    int currentFrame() const;
    // The picture is to be shown at `pixels`: decoded for that size off this
    // thread, then frameChanged (or failed when it cannot be decoded). An
    // animation's next frames come at that size; for a still picture the last
    // size asked for wins. An empty size (not laid out yet) asks for nothing.
    void showAt(QSize pixels);
    QSize decodedFor() const { return _decodedFor; }
    const QImage& frame() const;
    // A frame shown of the same picture a moment ago, to show until this one has
    // decoded its own: a still one at that size is not decoded again.
    void seed(const QImage& frame);

    void setPlaying(bool playing);
    bool playing() const;

signals:
    void frameChanged();
    void failed();

private:
    explicit DecodedPicture(const QByteArray& bytes);
    QCoro::Task<void> _decodeStill(QSize pixels);
    // A still picture with a frame lets go of a large file it can read again.
    void _letGoOfBytes();

    QByteArray _bytes;
    Reread _reread;
    QSize _sourceSize;
    std::unique_ptr<AnimatedFrames> _frames;
    QImage _frame;
    // An animation's seed, shown until it has decoded its first frame.
    QImage _seed;
    QSize _decodedFor;
    // The size a still decode is running for; empty when none is.
    QSize _decoding;
    // Set when this picture goes, so worker decodes still queued for it are skipped.
    std::shared_ptr<std::atomic_bool> _gone = std::make_shared<std::atomic_bool>(false);
};
