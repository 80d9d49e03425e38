/*
 * Admits only web addresses for pictures and their redirects, and builds the request that leaves
 * each redirect to be approved.
 */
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
    return WebAddress::isWeb(picture) && WebAddress::isWeb(target);
}

QNetworkRequest request(const QUrl& url, QNetworkRequest::CacheLoadControl cache)
{
    QNetworkRequest request(url);
    RequestRules::apply(request);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, cache);
    // Under this policy Qt holds each redirect until the reply's redirectAllowed() signal is
    // emitted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    return request;
}

} // namespace PictureAddress
