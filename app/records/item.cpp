#include "records/item.h"

#include "records/failure.h"
#include "records/json_fields.h"
#include "records/ordered_json.h"

#include <QUrl>

Item::Item(qint64 id, QString url, QString imageUrl, QString pageUrl, QString markdown,
           std::optional<Iso8601::DateTime> createdAt)
    : _id(id), _valid(true), _url(std::move(url)), _imageUrl(std::move(imageUrl)),
      _pageUrl(std::move(pageUrl)), _markdown(std::move(markdown)), _createdAt(std::move(createdAt))
{
}

namespace {

// An address longer than any a browser keeps is not one; it counts as absent, so
// the item falls back to the service's own address built from its id.
std::optional<QString> address(const QJsonObject& object, const QString& key)
{
    std::optional<QString> text = JsonFields::optionalText(object, key);
    if (text && text->size() > Item::maxAddressLength) return std::nullopt;
    return text;
}

// Text that is shown is cut at a length no real snippet reaches, and never inside
// a surrogate pair.
QString clipped(QString text, qsizetype limit)
{
    if (text.size() <= limit) return text;
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    return text;
}

} // namespace

Item Item::fromJson(const QJsonObject& object, const QString& base)
{
    const auto id = JsonFields::optionalInteger(object, QStringLiteral("id"));
    if (!id) throw TypeFailure(QStringLiteral("an item without an \"id\""));
    const QString idText = QString::number(*id);
    const QString pictureFallback = base + QStringLiteral("/p/") + idText;

    const QString url = address(object, QStringLiteral("url")).value_or(QString());
    const QString pageUrl =
        address(object, QStringLiteral("page_url")).value_or(base + QStringLiteral("/i/") + idText);
    const QString imageUrl = address(object, QStringLiteral("image_url")).value_or(pictureFallback);
    // The built snippet always shows the service's own picture address, even
    // when the reply names another image URL, and links to the page the item keeps.
    const QString markdown =
        clipped(JsonFields::optionalText(object, QStringLiteral("markdown"))
                    .value_or(QStringLiteral("[![QUIB](") + pictureFallback +
                              QStringLiteral(")](") + pageUrl + QLatin1Char(')')),
                maxMarkdownLength);

    // A time that does not read is no time; it never costs the item.
    std::optional<Iso8601::DateTime> createdAt;
    if (const auto text = JsonFields::optionalText(object, QStringLiteral("created_at")))
        createdAt = Iso8601::parse(*text);

    return Item(*id, url, imageUrl, pageUrl, markdown, createdAt);
}

QJsonObject Item::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), _id);
    object.insert(QStringLiteral("url"), _url);
    object.insert(QStringLiteral("image_url"), _imageUrl);
    object.insert(QStringLiteral("page_url"), _pageUrl);
    object.insert(QStringLiteral("markdown"), _markdown);
    if (_createdAt) object.insert(QStringLiteral("created_at"), Iso8601::format(*_createdAt));
    return object;
}

QByteArray Item::toJsonText() const
{
    OrderedJson json;
    json.add(QStringLiteral("id"), _id)
        .add(QStringLiteral("url"), _url)
        .add(QStringLiteral("image_url"), _imageUrl)
        .add(QStringLiteral("page_url"), _pageUrl)
        .add(QStringLiteral("markdown"), _markdown);
    if (_createdAt) json.add(QStringLiteral("created_at"), Iso8601::format(*_createdAt));
    return json.text();
}

QString Item::formatLabel() const
{
    // Read as leniently as a browser would: a "|" or a blank in the query says
    // nothing about the file's kind.
    const QUrl parsed(_url, QUrl::TolerantMode);
    if (!parsed.isValid()) return {};
    const QString path = parsed.path().toLower();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const QString extension = path.mid(dot + 1);
    if (extension == QLatin1String("gif")) return QStringLiteral("GIF");
    if (extension == QLatin1String("png")) return QStringLiteral("PNG");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    if (extension == QLatin1String("webp")) return QStringLiteral("WEBP");
    return {};
}
