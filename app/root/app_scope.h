#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "api/quib_api.h"
#include "root/navigator.h"
#include "state/deck_controller.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

class QJSEngine;
class QQmlEngine;

// How every view finds the shared objects: the service client, the two controllers,
// the stash store and the navigator. The scope never owns them; the root (or a test)
// does. In QML it is the singleton `AppScope`; in C++ AppScope::current().
class AppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QuibApi* api READ api CONSTANT)
    Q_PROPERTY(DeckController* deck READ deck CONSTANT)
    Q_PROPERTY(LogController* log READ log CONSTANT)
    Q_PROPERTY(StashStore* stash READ stash CONSTANT)
    Q_PROPERTY(Navigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(QString serviceHost READ serviceHost CONSTANT)
    Q_PROPERTY(QString serviceUpperHost READ serviceUpperHost CONSTANT)

public:
    AppScope(ServiceConfig service, QuibApi* api, DeckController* deck, LogController* log,
             StashStore* stash, Navigator* navigator, QObject* parent = nullptr);
    ~AppScope() override;

    QuibApi* api() const { return _api; }
    DeckController* deck() const { return _deck; }
    LogController* log() const { return _log; }
    StashStore* stash() const { return _stash; }
    Navigator* navigator() const { return _navigator; }
    // The service the app talks to, as the root handed it in.
    const ServiceConfig& service() const { return _service; }
    // The service's display host ("quib.app", "127.0.0.1:8787") and its upper case.
    QString serviceHost() const;
    QString serviceUpperHost() const;

    // The scope views see; the most recently constructed live scope.
    static AppScope* current();
    static AppScope* create(QQmlEngine*, QJSEngine*);

private:
    ServiceConfig _service;
    QPointer<QuibApi> _api;
    QPointer<DeckController> _deck;
    QPointer<LogController> _log;
    QPointer<StashStore> _stash;
    QPointer<Navigator> _navigator;
};
