#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

class QImageReader;

// What a picture's bytes are: the media type other programs know it by and the
// file extension that goes with it. Only the four kinds the service hosts.
struct PictureType {
    QString mimeType;  // "image/gif", "image/webp", "image/png", "image/jpeg"
    QString extension; // "gif", "webp", "png", "jpg"
};

// What QUIB knows of a picture's bytes besides showing them (DecodedPicture): their
// kind, their first frame, a PNG of an image. All of it is plain work on bytes, safe
// on any thread.
namespace PictureBytes {

// Tells the kind from the bytes themselves (a server's Content-Type or a URL's
// extension can lie); none when the bytes are none of the four.
std::optional<PictureType> typeOf(const QByteArray& bytes);

// Opens `reader` on `device` as the kind the bytes are, so that only that kind's
// image plugin is loaded: left to guess, Qt loads every plugin it has (TIFF, MNG,
// ICNS …) with their libraries, and keeps them. Bytes of no known kind are left to
// Qt's guess.
void readAs(QImageReader& reader, const QByteArray& bytes);

// The media types of the four kinds, the animated ones first: the order in which a
// clipboard's forms are taken as they are.
const QStringList& hostedTypes();

// Whether an image in `mimeType` can be decoded here (by the image plugins this
// machine has).
bool decodable(const QString& mimeType);

// The image the bytes hold (the first frame of an animation); null when they do not
// decode.
QImage decode(const QByteArray& bytes);

// The picture's first frame, decoded to fit a `side`-pixel square (0: at its own
// size) and turned as its orientation says; null when the bytes do not decode.
QImage firstFrame(const QByteArray& bytes, int side = 0);

// The image in the form the scene graph draws without a copy of its own: opaque
// pixels as RGB32 (also where the format could hold transparency but no pixel
// does), any others premultiplied. Both the frame an item keeps and its texture
// then share one buffer; in any other form, the texture is a converted copy of
// every shown picture.
QImage forDrawing(QImage image);

// The image as PNG bytes; empty when it is null or does not encode.
QByteArray png(const QImage& image);

// A bitmap of the picture for programs that take nothing else: its first frame as
// PNG. Empty for a PNG, which is its own bitmap, and for bytes that do not decode.
QByteArray firstFramePng(const QByteArray& bytes);

} // namespace PictureBytes
