#pragma once

#include "records/item.h"
#include "state/picture_files.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

// The forms an item travels in when it leaves QUIB, so each receiving program
// takes what it understands.
namespace PictureTransfer {

// An <img> of the picture's address, alt text "QUIB #<id>" (rich-text editors).
QString html(const Item& item);

// A drag: the Markdown snippet as text (a review's comment box), the HTML, and,
// when `file` is given, the file holding the picture (file managers, chat programs).
QMimeData* dragData(const Item& item, const QString& file);

// A copy of the picture itself: the original bytes under their type, the first frame
// as a bitmap (programs that only take those are offered it as PNG), and the file
// for file managers. No text.
QMimeData* copyData(const QByteArray& bytes, const PictureType& type, const QImage& firstFrame,
                    const QString& file);

// The picture's first frame, decoded to fit a `side`-pixel square; null when the
// bytes do not decode.
QImage firstFrame(const QByteArray& bytes, int side = 0);

} // namespace PictureTransfer
