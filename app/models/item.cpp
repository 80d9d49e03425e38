/*
 * Builds a valid Item from its parts. The one-argument fromJson() takes its base address from the
 * process-wide ServiceConfig, which may read the environment on first use, and passes it to the
 * two-argument form, which throws TypeFailure.
 */
#include "models/item.h"

#include "models/failure.h"
#include "service_config.h"

// Stub: filled in by the models work.
Item::Item(qint64 id, QString url, QString imageUrl, QString pageUrl, QString markdown,
           std::optional<Iso8601::DateTime> createdAt)
    : _id(id), _valid(true), _url(std::move(url)), _imageUrl(std::move(imageUrl)),
      _pageUrl(std::move(pageUrl)), _markdown(std::move(markdown)), _createdAt(std::move(createdAt))
{
}

Item Item::fromJson(const QJsonObject& object)
{
    return fromJson(object, ServiceConfig::current().baseUrl());
}

Item Item::fromJson(const QJsonObject& object, const QString& base)
{
    Q_UNUSED(object);
    Q_UNUSED(base);
    throw TypeFailure(QStringLiteral("not implemented"));
}

QJsonObject Item::toJson() const { return {}; }
QString Item::formatLabel() const { return {}; }
