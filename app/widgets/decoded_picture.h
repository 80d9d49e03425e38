#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <memory>

class QMovie;

// One downloaded picture, decoded only at the pixel size it is shown at. A still
// picture keeps just its current decoded image; an animated GIF or WebP plays
// through a QMovie over the encoded bytes, so only the current frame exists as
// pixels. The encoded bytes are kept so a resize can decode again at the new size.
class DecodedPicture : public QObject {
    Q_OBJECT
public:
    // Null when the bytes are not a picture that can be read.
    static std::unique_ptr<DecodedPicture> open(const QByteArray& bytes);
    ~DecodedPicture() override;

    QSize sourceSize() const { return _sourceSize; }
    bool animated() const { return _movie != nullptr; }
    int frameCount() const;
    int currentFrame() const;
    // Decodes again when `pixels` differs from the size decoded last. Returns false
    // when the picture cannot be decoded at all.
    bool decode(QSize pixels);
    QSize decodedFor() const { return _decodedFor; }
    const QImage& frame() const { return _frame; }

    void setPlaying(bool playing);
    bool playing() const { return _playing; }

signals:
    void frameChanged();

private:
    explicit DecodedPicture(const QByteArray& bytes);
    void _takeMovieFrame();

    QByteArray _bytes;
    QBuffer _buffer;
    QSize _sourceSize;
    std::unique_ptr<QMovie> _movie;
    QImage _frame;
    QSize _decodedFor;
    bool _playing = false;
};
