#include "decoded_picture.h"

#include <QImageReader>
#include <QMovie>

DecodedPicture::DecodedPicture(const QByteArray& bytes) : _bytes(bytes)
{
    _buffer.setData(_bytes);
}

DecodedPicture::~DecodedPicture()
{
    // The movie reads from the buffer; it has to go first.
    _movie.reset();
}

std::unique_ptr<DecodedPicture> DecodedPicture::open(const QByteArray& bytes)
{
    std::unique_ptr<DecodedPicture> picture(new DecodedPicture(bytes));
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    QImageReader reader(&probe);
    if (!reader.canRead()) return nullptr;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return nullptr;
    picture->_sourceSize = size;
    // GIF and WebP files of a single frame are drawn as still pictures.
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        picture->_buffer.open(QIODevice::ReadOnly);
        picture->_movie = std::make_unique<QMovie>(&picture->_buffer, QByteArray(), nullptr);
        if (!picture->_movie->isValid()) return nullptr;
        picture->_movie->setCacheMode(QMovie::CacheNone);
        QObject::connect(picture->_movie.get(), &QMovie::frameChanged, picture.get(),
                         [p = picture.get()] { p->_takeMovieFrame(); });
    }
    return picture;
}

int DecodedPicture::frameCount() const
{
    return _movie ? _movie->frameCount() : 1;
}

int DecodedPicture::currentFrame() const
{
    return _movie ? _movie->currentFrameNumber() : 0;
}

bool DecodedPicture::decode(QSize pixels)
{
    if (!pixels.isValid() || pixels.isEmpty()) return false;
    if (pixels == _decodedFor && !_frame.isNull()) return true;
    if (_movie) {
        // A new size applies from the next frame on; jump to the first frame so
        // the picture is never drawn at a stale size for long.
        _movie->setScaledSize(pixels);
        _decodedFor = pixels;
        if (_movie->state() == QMovie::NotRunning || _frame.isNull()) {
            if (!_movie->jumpToFrame(0) && _frame.isNull()) return false;
            _takeMovieFrame();
        }
        return !_frame.isNull();
    }
    QBuffer buffer;
    buffer.setData(_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(pixels);
    QImage image = reader.read();
    if (image.isNull()) return false;
    _frame = std::move(image);
    _decodedFor = pixels;
    emit frameChanged();
    return true;
}

void DecodedPicture::setPlaying(bool playing)
{
    if (!_movie || playing == _playing) return;
    _playing = playing;
    if (playing) {
        if (_movie->state() == QMovie::Paused)
            _movie->setPaused(false);
        else
            _movie->start();
    } else if (_movie->state() == QMovie::Running) {
        _movie->setPaused(true);
    }
}

void DecodedPicture::_takeMovieFrame()
{
    QImage image = _movie->currentImage();
    if (image.isNull()) return;
    _frame = std::move(image);
    emit frameChanged();
}
