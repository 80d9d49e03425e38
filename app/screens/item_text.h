#pragma once

#include "records/item.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Short texts the screens show about an item. Dates are read as the item stores them,
// without moving them into the local time zone (a JavaScript Date would).
class ItemText : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ItemText)
    QML_SINGLETON

public:
    using QObject::QObject;

    // "MAR 7"; empty without a creation time.
    Q_INVOKABLE static QString shortDate(const Item& item);
    // "2024-03-07"; empty without a creation time.
    Q_INVOKABLE static QString isoDate(const Item& item);
    // The format label and the date, whichever exist, joined by " · ".
    Q_INVOKABLE static QString meta(const Item& item);
    // The log tile's corner: the format label, or the short date when there is none.
    Q_INVOKABLE static QString tileLabel(const Item& item);
    // What a screen reader says for a tile: "QUIB 42", then the tile's label and
    // `more`, each only when there is one ("QUIB 42, GIF, copied 2 MIN AGO").
    Q_INVOKABLE static QString spokenName(const Item& item, const QString& more = {});
};
