#include "picture_transfer.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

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
    auto* data = new QMimeData;
    // The original first: a program asking for the picture's own type gets it as
    // served, animation and all; the bitmap is converted only on request.
    data->setData(type.mimeType, bytes);
    if (!frame.isNull()) data->setImageData(frame);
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
