#pragma once

#include <QString>
#include <QUrl>

// The service is the one setting of QUIB. A plain host name means "https://<host>";
// QUIB_SERVICE may also hold a full base URL (http://127.0.0.1:8787) so that the
// program and the tests can run against a service on this machine.
class ServiceConfig {
public:
    static constexpr const char* defaultHost = "quib.app";

    // From QUIB_SERVICE, or the default host when it is unset or empty.
    static ServiceConfig fromEnvironment();
    // From a host name or a base URL, as QUIB_SERVICE would hold it.
    static ServiceConfig fromSetting(const QString& setting);

    // "https://quib.app" / "http://127.0.0.1:8787": no trailing slash.
    QString baseUrl() const { return _baseUrl; }
    // Host name alone, lower case, no port: what deep links must name.
    QString host() const { return _host; }
    // Host with a non-default port ("quib.app", "127.0.0.1:8787"): what texts show.
    QString displayHost() const { return _displayHost; }
    // displayHost() in upper case, for labels and messages.
    QString upperHost() const { return _displayHost.toUpper(); }

    // The process-wide setting; tests may replace it before building anything.
    static const ServiceConfig& current();
    static void setCurrent(const ServiceConfig& config);

private:
    QString _baseUrl;
    QString _host;
    QString _displayHost;
};
