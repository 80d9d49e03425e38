#include "root/picture_transfer.h"

#include <QMimeData>
#include <QUrl>

namespace {
// A copied picture. Its forms are all stored up front (the PNG too, made off the
// window's thread before the copy), so a paste in another program is answered
// from memory and never waits on an encoder.
//
// Qt's X11 clipboard answers every text request (UTF8_STRING, STRING, TEXT,
// text/plain) from the text/uri-list when there is no text, and announces
// text/plain beside it on its own: a paste into a text field or a terminal would
// insert a path of this machine. Text is answered with nothing instead.
class PictureMimeData : public QMimeData {
protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type.startsWith(QLatin1String("text/plain"))) return QByteArray();
        return QMimeData::retrieveData(type, preferred);
    }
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

bool pastesAsFile(const PictureType& type)
{
    // What comment boxes take from a paste (the web's common image-attachment
    // element accepts exactly these); a box that refuses the file gets nothing at
    // all, since Chromium then hides the bitmap.
    static const QStringList taken{QStringLiteral("image/gif"), QStringLiteral("image/png"),
                                   QStringLiteral("image/jpeg")};
    return taken.contains(type.mimeType);
}

QMimeData* copyData(const QByteArray& bytes, const PictureType& type, const QByteArray& png,
                    const QString& file)
{
    auto* data = new PictureMimeData;
    // The original first: a program asking for the picture's own type gets it as
    // served, animation and all.
    data->setData(type.mimeType, bytes);
    if (!png.isEmpty() && type.mimeType != QLatin1String("image/png"))
        data->setData(QStringLiteral("image/png"), png);
    if (!file.isEmpty()) {
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        // Chromium (and the chat programs built on it) pastes a file from a
        // text/uri-list as itself, animation and all, and then offers the page
        // nothing else; without one it offers only the PNG.
        if (pastesAsFile(type)) data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
        // File managers take the file from their own forms (GNOME's and its kin's, KDE's).
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
        data->setData(QStringLiteral("application/x-kde4-urilist"), uri + "\r\n");
    }
    return data;
}

} // namespace PictureTransfer
