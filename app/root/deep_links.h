#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class DeepLinkSource;

// Turns links to an item page of the service into item ids for the root.
class DeepLinks : public QObject {
    Q_OBJECT
public:
    using OnItem = std::function<void(qint64)>;

    DeepLinks(DeepLinkSource* source, OnItem onItem, QObject* parent = nullptr);

    // Handles the launching link, then subscribes to arriving links. A missing or
    // failing source writes "deep links unavailable: <failure>" to the log.
    QCoro::Task<void> start();
    void dispose();

    // The id a link names: host = service host or "www." + it; path exactly /i/<id>.
    static std::optional<qint64> itemId(const QUrl& link);
    static std::optional<qint64> itemId(const QUrl& link, const QString& serviceHost);

private:
    void _handle(const QUrl& link);

    QPointer<DeepLinkSource> _source;
    OnItem _onItem;
    QMetaObject::Connection _subscription;
    bool _disposed = false;
};
