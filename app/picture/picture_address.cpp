#include "picture/picture_address.h"

#include "api/request_rules.h"
#include "records/web_address.h"

namespace PictureAddress {

bool isReadable(const QUrl& url)
{
    return WebAddress::isWeb(url);
}

bool redirectAllowed(const QUrl& picture, const QUrl& target)
{
    if (!WebAddress::isWeb(picture) || !WebAddress::isWeb(target)) return false;
    if (target.host().compare(picture.host(), Qt::CaseInsensitive) != 0) return false;
    const bool secure = picture.scheme() == QLatin1String("https");
    if (target.scheme() == picture.scheme())
        return target.port(secure ? 443 : 80) == picture.port(secure ? 443 : 80);
    // http → https on the host's standard ports; never the other way.
    return !secure && picture.port(80) == 80 && target.port(443) == 443;
}

QNetworkRequest request(const QUrl& url, QNetworkRequest::CacheLoadControl cache)
{
    QNetworkRequest request(url);
    RequestRules::apply(request);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    return request;
}

} // namespace PictureAddress
