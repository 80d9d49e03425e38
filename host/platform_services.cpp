#include "platform_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>
#include <QUrlQuery>
#include <stdexcept>

SettingsPreferences::SettingsPreferences(QObject* parent)
    : Preferences(parent),
      _settings(std::make_unique<QSettings>(QStringLiteral("quib"), QStringLiteral("quib")))
{
}

SettingsPreferences::SettingsPreferences(const QString& fileName, QObject* parent)
    : Preferences(parent), _settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

QCoro::Task<std::optional<QString>> SettingsPreferences::read(QString key)
{
    _settings->sync();
    if (_settings->status() == QSettings::AccessError)
        throw std::runtime_error("preferences cannot be read");
    const QVariant value = _settings->value(key);
    if (!value.isValid()) co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<void> SettingsPreferences::write(QString key, QString value)
{
    _settings->setValue(key, value);
    _settings->sync();
    if (_settings->status() != QSettings::NoError)
        throw std::runtime_error("preferences cannot be written");
    co_return;
}

DiskCacheImageNetwork::DiskCacheImageNetwork(const QString& cacheDir, QObject* parent)
    : ImageNetwork(parent), _manager(new QNetworkAccessManager(this))
{
    auto* cache = new QNetworkDiskCache(_manager);
    const QString dir = cacheDir.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                  QStringLiteral("/images")
                            : cacheDir;
    QDir().mkpath(dir);
    cache->setCacheDirectory(dir);
    cache->setMaximumCacheSize(256LL * 1024 * 1024);
    _manager->setCache(cache);
}

QCoro::Task<bool> DesktopUrlOpener::open(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<void> MailtoShare::share(QString text, QString subject)
{
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(text)));
    mail.setQuery(query);
    if (Platform::urlOpener()) co_await Platform::urlOpener()->open(mail);
}

QCoro::Task<void> SystemClipboard::setText(QString text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setText(text);
    co_return;
}
