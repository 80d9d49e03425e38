#pragma once

#include "platform/platform.h"

#include <QSettings>
#include <QThreadPool>
#include <memory>

class QNetworkAccessManager;

// The Linux implementations of the platform services the app library uses.

// Preferences: QSettings, per user, native format; the one owner of QUIB's settings
// file, for the app library's keys (the stash) and the host's own (the window's frame,
// the picker's last folder) alike. Every read and write runs on one worker thread, in
// the order asked: QSettings replaces the whole file and flushes it to disk on each
// write, which takes milliseconds the window should not wait for. A write completes
// once the file is on disk, and fails when it could not be written.
class SettingsPreferences : public Preferences {
    Q_OBJECT
public:
    // Default: the user's QSettings for organisation "quib", application "quib".
    explicit SettingsPreferences(QObject* parent = nullptr);
    // A given file (tests).
    SettingsPreferences(const QString& fileName, QObject* parent);
    // Waits for the writes already asked for.
    ~SettingsPreferences() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QString location() const override;

    // For the host's keys, needed at once rather than awaited: the value under `key`
    // after every write asked for before (the caller waits for the worker), and a
    // write after those already asked for, not waited for.
    QVariant valueNow(const QString& key);
    void store(const QString& key, const QVariant& value);

private:
    // Runs on the worker; the QSettings is made there on first use.
    QSettings& _onWorker();
    QString _fileName; // empty: the user's default settings
    QThreadPool _worker;
    std::unique_ptr<QSettings> _settings;
};

// The one network access manager for pictures, with a disk cache in QUIB's cache folder.
class DiskCacheImageNetwork : public ImageNetwork {
    Q_OBJECT
public:
    // `cacheDir` empty: "images" in QUIB's cache folder.
    explicit DiskCacheImageNetwork(const QString& cacheDir = {}, QObject* parent = nullptr);
    QNetworkAccessManager* manager() override { return _manager; }

private:
    QNetworkAccessManager* _manager;
};

class DesktopUrlOpener : public UrlOpener {
    Q_OBJECT
public:
    using UrlOpener::UrlOpener;
    QCoro::Task<bool> open(QUrl url) override;
};

// No system share sheet on Linux: a mail draft with the subject and the text.
class MailtoShare : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;
    QCoro::Task<void> share(QString text, QString subject) override;
};

class SystemClipboard : public ClipboardService {
    Q_OBJECT
public:
    using ClipboardService::ClipboardService;
    QCoro::Task<void> setText(QString text) override;
    QCoro::Task<void> setMimeData(QMimeData* data) override;
    const QMimeData* contents() const override;
    // On X11, a picture is read on a connection of its own, off the window's
    // thread and bounded (Qt's own read takes a transfer whole on the window's
    // thread before its size can be looked at).
    QCoro::Task<ClipboardRead> read(QString mimeType, qint64 limit) override;
};

// No haptic device on the desktop: medium impact does nothing.
class NoHaptics : public Haptics {
    Q_OBJECT
public:
    using Haptics::Haptics;
};
