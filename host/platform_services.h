#pragma once

#include "platform/platform.h"

class QNetworkAccessManager;

// The Linux implementations of the platform services the app library uses.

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
    // So are the forms it offers and its text: a paste never waits on the
    // clipboard's owner on the window's thread.
    QCoro::Task<ClipboardRead> read(QString mimeType, qint64 limit) override;
    QCoro::Task<QStringList> formats() override;
};

// No haptic device on the desktop: medium impact does nothing.
class NoHaptics : public Haptics {
    Q_OBJECT
public:
    using Haptics::Haptics;
};
