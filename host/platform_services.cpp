#include "platform_services.h"

#include "util/cache_folder.h"
#include "util/logging.h"
#include "x11_selection_read.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QSemaphore>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <stdexcept>

SettingsPreferences::SettingsPreferences(QObject* parent) : SettingsPreferences(QString(), parent)
{
}

SettingsPreferences::SettingsPreferences(const QString& fileName, QObject* parent)
    : Preferences(parent), _fileName(fileName)
{
    // One thread, kept for the life of the service: the jobs run strictly in order,
    // so a later write always lands after an earlier one.
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
}

SettingsPreferences::~SettingsPreferences()
{
    _worker.waitForDone();
    // Made on the worker, released there too.
    // (Not through a QFuture: its wait may run the job on this thread instead.)
    _worker.start([this] { _settings.reset(); });
    _worker.waitForDone();
}

QSettings& SettingsPreferences::_onWorker()
{
    if (!_settings) {
        _settings =
            _fileName.isEmpty()
                ? std::make_unique<QSettings>(QStringLiteral("quib"), QStringLiteral("quib"))
                : std::make_unique<QSettings>(_fileName, QSettings::IniFormat);
    }
    return *_settings;
}

QString SettingsPreferences::location() const
{
    if (!_fileName.isEmpty()) return _fileName;
    // Where QSettings keeps the user's file for this organisation and application,
    // known without opening it (that is the worker's business).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quib/quib.conf");
}

QVariant SettingsPreferences::valueNow(const QString& key)
{
    // Queued behind the writes and waited for on a semaphore: a QFuture's wait would
    // run a job that has not started on this thread, ahead of those writes and beside
    // the worker's use of the same QSettings.
    QVariant value;
    QSemaphore done;
    _worker.start([this, &key, &value, &done] {
        value = _onWorker().value(key);
        done.release();
    });
    done.acquire();
    return value;
}

void SettingsPreferences::store(const QString& key, const QVariant& value)
{
    // Not waited for: a failed write of the window's frame or the picker's folder
    // costs only where the next run starts.
    QtConcurrent::run(&_worker, [this, key, value] {
        QSettings& settings = _onWorker();
        settings.setValue(key, value);
        settings.sync();
    });
}

namespace {
// What a job on the worker found: the value read, or why it failed.
struct PreferencesResult {
    std::optional<QString> value;
    QString error;
};
} // namespace

QCoro::Task<std::optional<QString>> SettingsPreferences::read(QString key)
{
    QFuture<PreferencesResult> job = QtConcurrent::run(&_worker, [this, key] {
        QSettings& settings = _onWorker();
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            return PreferencesResult{std::nullopt, QStringLiteral("preferences cannot be read")};
        const QVariant value = settings.value(key);
        if (!value.isValid()) return PreferencesResult{};
        return PreferencesResult{value.toString(), QString()};
    });
    // Only the job's result is used after the wait: this service may be gone by then.
    const PreferencesResult result = co_await job;
    if (!result.error.isEmpty()) throw std::runtime_error(result.error.toStdString());
    co_return result.value;
}

QCoro::Task<void> SettingsPreferences::write(QString key, QString value)
{
    QFuture<PreferencesResult> job = QtConcurrent::run(&_worker, [this, key, value] {
        QSettings& settings = _onWorker();
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return PreferencesResult{std::nullopt, QStringLiteral("preferences cannot be written")};
        return PreferencesResult{};
    });
    const PreferencesResult result = co_await job;
    if (!result.error.isEmpty()) throw std::runtime_error(result.error.toStdString());
}

DiskCacheImageNetwork::DiskCacheImageNetwork(const QString& cacheDir, QObject* parent)
    : ImageNetwork(parent), _manager(new QNetworkAccessManager(this))
{
    auto* cache = new QNetworkDiskCache(_manager);
    const QString dir =
        cacheDir.isEmpty() ? CacheFolder::path() + QStringLiteral("/images") : cacheDir;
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

QCoro::Task<ClipboardRead> SystemClipboard::read(QString mimeType, qint64 limit)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        co_return co_await ClipboardService::read(mimeType, limit);
    std::function<SelectionRead()> work = [display = qgetenv("DISPLAY"),
                                           target = mimeType.toLatin1(), limit] {
        return readX11Clipboard(display, target, limit);
    };
    const SelectionRead selection = co_await QtConcurrent::run(std::move(work));
    ClipboardRead read;
    switch (selection.outcome) {
    case SelectionRead::Outcome::ok:
        read.bytes = selection.bytes;
        break;
    case SelectionRead::Outcome::tooBig:
        read.tooBig = true;
        break;
    case SelectionRead::Outcome::refused:
        break;
    case SelectionRead::Outcome::failed:
        qCWarning(lcHost).noquote()
            << "reading the clipboard's" << mimeType << "failed:" << selection.error;
        break;
    }
    co_return read;
}

const QMimeData* SystemClipboard::contents() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QCoro::Task<void> SystemClipboard::setMimeData(QMimeData* data)
{
    std::unique_ptr<QMimeData> owned(data);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setMimeData(owned.release());
    co_return;
}
