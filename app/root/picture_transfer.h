#pragma once

#include "picture/picture_bytes.h"
#include "records/item.h"

#include <QByteArray>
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

// A copy of the picture itself: the original bytes under their type, `png` (the
// first frame, for programs that only take bitmaps; ignored for a PNG, which is
// itself), and the file for file managers — and, for the types comment boxes
// take, as a text/uri-list for Chromium's paste. Text requests get nothing.
QMimeData* copyData(const QByteArray& bytes, const PictureType& type, const QByteArray& png,
                    const QString& file);

// Whether a paste in Chromium should get the picture's file rather than the PNG:
// the picture's type is one that comment boxes take.
bool pastesAsFile(const PictureType& type);

} // namespace PictureTransfer
