#include "root/picture_transfer.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {
const QString bitmapType = QStringLiteral("image/png");

// A copied picture: the original bytes under their own type, plus a PNG of the first
// frame for programs that only take bitmaps, encoded only when one asks. The frame is
// not handed over as Qt's image data: with that present, Qt's Wayland clipboard answers
// a request for any image type, the original's own included, by re-encoding the frame
// (a GIF would come out as a BMP).
class PictureMimeData : public QMimeData {
public:
    explicit PictureMimeData(QImage frame) : _frame(std::move(frame)) {}

    QStringList formats() const override
    {
        QStringList types = QMimeData::formats();
        // Right after the original, which programs reading the first image type take.
        if (_offersBitmap()) types.insert(std::min<qsizetype>(1, types.size()), bitmapType);
        return types;
    }
    bool hasFormat(const QString& type) const override
    {
        return QMimeData::formats().contains(type) || (type == bitmapType && _offersBitmap());
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type != bitmapType || !_offersBitmap()) return QMimeData::retrieveData(type, preferred);
        if (_png.isEmpty()) {
            QBuffer buffer(&_png);
            buffer.open(QIODevice::WriteOnly);
            _frame.save(&buffer, "PNG");
        }
        return _png;
    }

private:
    // QMimeData::hasFormat asks formats(), which is ours: the base's list is read directly.
    bool _offersBitmap() const
    {
        return !_frame.isNull() && !QMimeData::formats().contains(bitmapType);
    }

    QImage _frame;
    mutable QByteArray _png;
};
} // namespace

namespace PictureTransfer {

QString html(const Item& item)
{
    return QStringLiteral("<img src=\"%1\" alt=\"QUIB #%2\">")
        .arg(item.imageUrl().toHtmlEscaped(), item.idText());
}

QMimeData* dragData(const Item& item, const QString& file)
{
    auto* data = new QMimeData;
    data->setText(item.markdown());
    data->setHtml(html(item));
    if (!file.isEmpty()) data->setUrls({QUrl::fromLocalFile(file)});
    return data;
}

QMimeData* copyData(const QByteArray& bytes, const PictureType& type, const QImage& frame,
                    const QString& file)
{
    auto* data = new PictureMimeData(frame);
    // The original first: a program asking for the picture's own type gets it as
    // served, animation and all; the bitmap is converted only on request.
    data->setData(type.mimeType, bytes);
    if (!file.isEmpty()) {
        // The file goes to the file managers under their own clipboard forms (GNOME's
        // and its kin's, KDE's), never as text/uri-list: Qt's X11 clipboard answers
        // every text request with a uri-list, so a paste into a text field would
        // insert a path of this machine. A copied picture carries no text at all.
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
        data->setData(QStringLiteral("application/x-kde4-urilist"), uri + "\r\n");
    }
    return data;
}

QImage firstFrame(const QByteArray& bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (side > 0) {
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > side || size.height() > side))
            reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    }
    return reader.read();
}

} // namespace PictureTransfer
