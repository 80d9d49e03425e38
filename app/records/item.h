#pragma once

#include "records/iso8601.h"
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One image of the service. An immutable value; two items are the same item
// when their ids are equal, whatever their other fields say.
class Item {
    Q_GADGET
    QML_VALUE_TYPE(item)
    // QML numbers are doubles; ids beyond 2^53 would round, so screens use idText.
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString idText READ idText CONSTANT)
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QString imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(QString pageUrl READ pageUrl CONSTANT)
    Q_PROPERTY(QString markdown READ markdown CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAt CONSTANT)
    Q_PROPERTY(bool hasCreatedAt READ hasCreatedAt CONSTANT)
    Q_PROPERTY(QString formatLabel READ formatLabel CONSTANT)
    Q_PROPERTY(bool valid READ isValid CONSTANT)

public:
    // Bounds on what a reply may put into an item: an address longer than browsers
    // keep counts as absent; a longer snippet is cut.
    static constexpr qsizetype maxAddressLength = 8192;
    static constexpr qsizetype maxMarkdownLength = 20000;

    Item() = default;
    Item(qint64 id, QString url, QString imageUrl, QString pageUrl, QString markdown,
         std::optional<Iso8601::DateTime> createdAt);

    // Reads one JSON object of the service or of the stash, with every fallback
    // built from `base` ("https://quib.app"). Throws TypeFailure on a missing or
    // non-integer "id" or a present key of the wrong JSON type.
    static Item fromJson(const QJsonObject& object, const QString& base);
    // Keys id, url, image_url, page_url, markdown, created_at (only when known).
    // QJsonObject sorts its keys; toJsonText() keeps them in that order.
    QJsonObject toJson() const;
    // The same object as compact UTF-8 JSON text, keys in the order above.
    QByteArray toJsonText() const;

    qint64 id() const { return _id; }
    QString idText() const { return QString::number(_id); }
    QString url() const { return _url; }
    QString imageUrl() const { return _imageUrl; }
    QString pageUrl() const { return _pageUrl; }
    QString markdown() const { return _markdown; }
    const std::optional<Iso8601::DateTime>& createdAtExact() const { return _createdAt; }
    QDateTime createdAt() const { return _createdAt ? _createdAt->time : QDateTime(); }
    bool hasCreatedAt() const { return _createdAt.has_value(); }
    // "GIF", "PNG", "JPEG", "WEBP" or empty, from the extension of url.
    QString formatLabel() const;
    // A default-constructed Item (no id read) is not valid; QML uses it for "none".
    bool isValid() const { return _valid; }

    bool operator==(const Item& other) const { return _id == other._id; }
    bool operator!=(const Item& other) const { return _id != other._id; }

private:
    qint64 _id = 0;
    bool _valid = false;
    QString _url;
    QString _imageUrl;
    QString _pageUrl;
    QString _markdown;
    std::optional<Iso8601::DateTime> _createdAt;
};

// One page of the service's listing.
struct ItemPage {
    QList<Item> items;
    bool hasMore = false;
    std::optional<qint64> total;
};

Q_DECLARE_METATYPE(Item)
