#pragma once

#include "platform/platform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>

// Platform services for drawing screens: nothing leaves the process (no
// browser, no mail, no clipboard of the user), settings live in memory so
// every scene starts with an empty stash, and picture downloads are counted so
// a scene is drawn only once its pictures have arrived.

class CountingNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit CountingNetworkManager(QObject* parent = nullptr);
    int inFlight() const { return _inFlight; }
    // Milliseconds since a download last started or ended.
    qint64 quietFor() const { return _lastActivity.elapsed(); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override;

private:
    int _inFlight = 0;
    QElapsedTimer _lastActivity;
};

class SnapImageNetwork : public ImageNetwork {
    Q_OBJECT
public:
    explicit SnapImageNetwork(QObject* parent = nullptr);
    QNetworkAccessManager* manager() override { return _manager; }
    CountingNetworkManager* counter() const { return _manager; }

private:
    CountingNetworkManager* _manager;
};

class SnapUrlOpener : public UrlOpener {
    Q_OBJECT
public:
    using UrlOpener::UrlOpener;
    QCoro::Task<bool> open(QUrl url) override;
};

class SnapShare : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;
    QCoro::Task<void> share(QString text, QString subject) override;
};

class SnapClipboard : public ClipboardService {
    Q_OBJECT
public:
    using ClipboardService::ClipboardService;
    QCoro::Task<void> setText(QString text) override;
};
