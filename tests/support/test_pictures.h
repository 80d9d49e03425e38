#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QSize>

// Pictures for the tests, made here: a plain image of one colour, and its bytes in
// a given format as a service, a file or a clipboard would hand them over.

inline QImage filledImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray encodeImage(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return buffer.data();
}

inline QByteArray plainPicture(QSize size, QColor color, const char* format)
{
    return encodeImage(filledImage(size, color), format);
}
