/*
 * Reduces a host name or base URL to one canonical address and holds the process-wide instance.
 * fromSetting() completes the text, parses it and rebuilds the address from scheme, host, port and
 * path, so a query or fragment in the setting is dropped. current() fills the slot from the
 * environment on first use, unless setCurrent() has filled it before.
 */
#include "api/service_config.h"

#include <optional>

namespace {
std::optional<ServiceConfig>& currentSlot()
{
    static std::optional<ServiceConfig> slot;
    return slot;
}
} // namespace

ServiceConfig ServiceConfig::fromEnvironment()
{
    return fromSetting(qEnvironmentVariable("QUIB_SERVICE"));
}

ServiceConfig ServiceConfig::fromSetting(const QString& setting)
{
    QString text = setting.trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(defaultHost);
    if (!text.contains(QLatin1String("://")))
        text = QStringLiteral("https://") + text;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);

    QUrl url(text);
    if (!url.isValid() || url.host().isEmpty()) {
        url = QUrl(QStringLiteral("https://") + QString::fromLatin1(defaultHost));
        text = url.toString();
    }

    ServiceConfig config;
    config._host = url.host().toLower();
    const int port = url.port();
    const bool defaultPort = port < 0 || (url.scheme() == QLatin1String("https") && port == 443) ||
                             (url.scheme() == QLatin1String("http") && port == 80);
    config._displayHost = defaultPort ? config._host : config._host + QLatin1Char(':') + QString::number(port);
    config._baseUrl = url.scheme() + QStringLiteral("://") + config._displayHost + url.path();
    while (config._baseUrl.endsWith(QLatin1Char('/')))
        config._baseUrl.chop(1);
    return config;
}

const ServiceConfig& ServiceConfig::current()
{
    auto& slot = currentSlot();
    if (!slot)
        slot = fromEnvironment();
    return *slot;
}

void ServiceConfig::setCurrent(const ServiceConfig& config)
{
    currentSlot() = config;
}
