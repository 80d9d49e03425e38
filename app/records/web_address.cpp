/*
 * Classifies addresses by their text alone: parse gives an empty QUrl for unusable text, which
 * isWeb rejects, and sameOrigin builds on isWeb and effectivePort.
 */
#include "records/web_address.h"

namespace WebAddress {

QUrl parse(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // Text such as "i/5" is a valid QUrl but a relative one, so validity alone would let it
    // through.
    if (!url.isValid() || url.isRelative()) return {};
    return url;
}

bool isWeb(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool isServiceHost(const QString& host, const QString& serviceHost)
{
    // Without this, a link that has no host would equal an empty service host and match.
    if (serviceHost.isEmpty()) return false;
    return host.compare(serviceHost, Qt::CaseInsensitive) == 0 ||
           host.compare(QStringLiteral("www.") + serviceHost, Qt::CaseInsensitive) == 0;
}

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return isWeb(a) && isWeb(b) && a.scheme() == b.scheme() &&
           a.host(QUrl::FullyDecoded).compare(b.host(QUrl::FullyDecoded), Qt::CaseInsensitive) ==
               0 &&
           effectivePort(a) == effectivePort(b);
}

} // namespace WebAddress
