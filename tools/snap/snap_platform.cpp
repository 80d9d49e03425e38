/*
 * Stands in for the platform's services while scenes are drawn: opening, sharing and copying
 * complete at once without doing anything, while picture requests go through a manager that tracks
 * how many are running and when that last changed.
 */
#include "snap_platform.h"

#include <QNetworkReply>

CountingNetworkManager::CountingNetworkManager(QObject* parent) : QNetworkAccessManager(parent)
{
    // Gives quietFor() a valid starting point before the first download.
    _lastActivity.start();
}

QNetworkReply* CountingNetworkManager::createRequest(Operation op, const QNetworkRequest& request,
                                                     QIODevice* data)
{
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
    ++_inFlight;
    _lastActivity.restart();
    // Counted down once per reply, whether it finishes or is destroyed first.
    auto counted = std::make_shared<bool>(true);
    // Each connection holds its own copy of this lambda, so the flag is shared: whichever signal
    // comes first clears it for the other.
    auto done = [this, counted] {
        if (!*counted) return;
        *counted = false;
        --_inFlight;
        _lastActivity.restart();
    };
    connect(reply, &QNetworkReply::finished, this, done);
    connect(reply, &QObject::destroyed, this, done);
    return reply;
}

SnapImageNetwork::SnapImageNetwork(QObject* parent)
    : ImageNetwork(parent), _manager(new CountingNetworkManager(this))
{
}

QCoro::Task<bool> SnapUrlOpener::open(QUrl)
{
    co_return true;
}

QCoro::Task<void> SnapShare::share(QString, QString)
{
    co_return;
}

QCoro::Task<void> SnapClipboard::setText(QString)
{
    co_return;
}
