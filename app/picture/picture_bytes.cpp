/*
 * Works on a picture's encoded bytes in memory. The leading bytes decide the kind, and that kind
 * picks the image plugin for both decoders, which read through a buffer of their own. The PNG copy
 * for other programs is built from the first-frame decoder, so it is scaled and turned by the same
 * rules.
 */
#include "picture/picture_bytes.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureBytes {

std::optional<PictureType> typeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureType{QStringLiteral("image/gif"), QStringLiteral("gif")};
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so the check skips them;
    // the length test comes first because the name ends at byte 12.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return PictureType{QStringLiteral("image/webp"), QStringLiteral("webp")};
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureType{QStringLiteral("image/png"), QStringLiteral("png")};
    if (bytes.startsWith("\xff\xd8\xff"))
        return PictureType{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    return std::nullopt;
}

void readAs(QImageReader& reader, const QByteArray& bytes)
{
    const std::optional<PictureType> type = typeOf(bytes);
    if (!type) return;
    // Cutting the six characters of "image/" leaves Qt's format name. The extension would not do
    // for every kind: a JPEG's is "jpg".
    reader.setFormat(type->mimeType.mid(6).toLatin1()); // "gif", "webp", "png", "jpeg"
    // With detection off, a file that only starts like its kind fails to decode instead of being
    // tried with other plugins.
    reader.setAutoDetectImageFormat(false);
}

const QStringList& hostedTypes()
{
    static const QStringList types{QStringLiteral("image/gif"), QStringLiteral("image/webp"),
                                   QStringLiteral("image/png"), QStringLiteral("image/jpeg")};
    return types;
}

bool decodable(const QString& mimeType)
{
    // The plugins are found once; they do not change while the program runs.
    static const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    return types.contains(mimeType.toLatin1());
}

QImage decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    readAs(reader, bytes);
    return reader.read();
}

QImage firstFrame(const QByteArray& bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    readAs(reader, bytes);
    reader.setAutoTransform(true);
    if (side > 0) {
        const QSize size = reader.size();
        // Only shrinks: with side 100, a 400 × 200 picture is decoded at 100 × 50, and an 80 × 60
        // one stays as it is. The orientation is applied after scaling, and a quarter turn still
        // fits because the box is square.
        if (size.isValid() && (size.width() > side || size.height() > side))
            reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    }
    return reader.read();
}

QImage forDrawing(QImage image)
{
    if (image.isNull()) return image;
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One pixel that is not fully opaque settles it, and the image stays premultiplied.
            if (qAlpha(line[x]) != 255) return image;
        }
    }
    // Premultiplied opaque pixels are the same bytes as RGB32.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written part of a file, which must not pass for a PNG.
    if (!image.save(&buffer, "PNG")) bytes.clear();
    return bytes;
}

QByteArray firstFramePng(const QByteArray& bytes)
{
    const std::optional<PictureType> type = typeOf(bytes);
    // Bytes of no known kind go on to the decoder, where Qt's guess may still read them.
    if (type && type->mimeType == QLatin1String("image/png")) return {};
    return png(firstFrame(bytes));
}

} // namespace PictureBytes
