#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class DeepLinkSource;

// Turns links to an item page of the service into item ids for the root.
class DeepLinks : public QObject {
    Q_OBJECT
public:
    using OnItem = std::function<void(qint64)>;

    // serviceHost: the service's host name, as ServiceConfig::host() gives it.
    DeepLinks(DeepLinkSource* source, QString serviceHost, OnItem onItem,
              QObject* parent = nullptr);

    // Handles the launching link, then subscribes to arriving links. A missing or
    // failing source writes "deep links unavailable: <failure>" to the log.
    QCoro::Task<void> start();
    void dispose();

    // The id a link names: host = service host or "www." + it; path exactly /i/<id>.
    static std::optional<qint64> itemId(const QUrl& link, const QString& serviceHost);

private:
    void _handle(const QUrl& link);

    QPointer<DeepLinkSource> _source;
    OnItem _onItem;
    // The service the client talks to, for the life of the program.
    QString _serviceHost;
    QMetaObject::Connection _subscription;
    bool _disposed = false;
};
