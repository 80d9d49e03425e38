#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class QMovie;
class QThreadPool;

// One downloaded picture, decoded only at the pixel size it is shown at. A still
// picture keeps just its current decoded image; an animated GIF or WebP plays
// through a QMovie over the encoded bytes. A short animation keeps its frames at the
// shown size once decoded, so each loop after the first decodes nothing; a long one
// keeps only the current frame. The encoded bytes are kept so a resize can decode
// again at the new size.
//
// Frames change on the steady clock's multiples of their delay, not on a timer of
// their own started whenever the picture arrived: pictures with the same pace
// change together and the window draws once for all of them.
//
// Reading the header and decoding a still picture are plain functions over the
// bytes, so they can run on a worker thread; the object itself (and its movie)
// lives on the thread that shows it.
class DecodedPicture : public QObject {
    Q_OBJECT
public:
    struct Header {
        QSize size;
        bool animated = false;
        // Frames in the picture; 0 when the format cannot tell without playing it.
        int frames = 1;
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
    // How many bytes of decoded frames one animation, and all of them together,
    // may keep to loop without decoding again; an animation that would need more
    // decodes each frame as it comes. A screen of tiles fits; a log full of
    // animations does not grow the program without bound.
    static constexpr qint64 frameCacheBytes = 4 * 1024 * 1024;
    static constexpr qint64 allFrameCachesBytes = 12 * 1024 * 1024;

    // The picture for bytes whose header was read (readHeader); null when an
    // animated one cannot be played.
    static std::unique_ptr<DecodedPicture> open(const QByteArray& bytes, const Header& header);
    ~DecodedPicture() override;

    const QByteArray& bytes() const { return _bytes; }
    QSize sourceSize() const { return _sourceSize; }
    bool animated() const { return _movie != nullptr; }
    int frameCount() const;
    int currentFrame() const;
    // An animated picture shown at a new size: later frames come at `pixels`.
    // Returns false when it is not animated or its frames cannot be decoded.
    bool rescale(QSize pixels);
    // Takes a picture decoded elsewhere (decodeStill) for `pixels`: a still
    // picture, or an animated one's first frame (later frames follow at that size).
    void setStill(QImage image, QSize pixels);
    QSize decodedFor() const { return _decodedFor; }
    const QImage& frame() const { return _frame; }

    void setPlaying(bool playing);
    bool playing() const { return _playing; }

signals:
    void frameChanged();

private:
    explicit DecodedPicture(const QByteArray& bytes);
    void _takeMovieFrame();
    // A fresh movie for frames at `pixels`, so no frame kept at another size shows.
    void _resizeMovie(QSize pixels);
    void _advance();
    void _scheduleNext();

    QByteArray _bytes;
    QBuffer _buffer;
    QSize _sourceSize;
    std::unique_ptr<QMovie> _movie;
    QImage _frame;
    QSize _decodedFor;
    QSize _movieSize;
    int _frameCount = 1;
    // Bytes this picture's kept frames may take, counted against all pictures'.
    qint64 _keptBytes = 0;
    QTimer _tick;
    int _loopsPlayed = 0;
    bool _silent = false;
    bool _playing = false;
};
