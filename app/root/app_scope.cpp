/*
 * Holds the process-wide pointer to the latest constructed scope, which C++ reads through
 * current() and the QML engine through create(). It is a QPointer, so it turns null by itself when
 * that scope is destroyed.
 */
#include "root/app_scope.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {
QPointer<AppScope>& currentScope()
{
    static QPointer<AppScope> scope;
    return scope;
}
} // namespace

AppScope::AppScope(ServiceConfig service, QuibApi* api, DeckController* deck, LogController* log,
                   StashStore* stash, Navigator* navigator, QObject* parent)
    : QObject(parent), _service(std::move(service)), _api(api), _deck(deck), _log(log),
      _stash(stash), _navigator(navigator)
{
    currentScope() = this;
}

AppScope::~AppScope() = default;

QString AppScope::serviceHost() const
{
    return _service.displayHost();
}
QString AppScope::serviceUpperHost() const
{
    return _service.upperHost();
}

AppScope* AppScope::current()
{
    return currentScope();
}

AppScope* AppScope::create(QQmlEngine*, QJSEngine*)
{
    AppScope* scope = currentScope();
    // A view without a scope above it is a programming error: fail at once.
    Q_ASSERT_X(scope, "AppScope", "no AppScope was created before the QML engine asked for it");
    // The engine takes ownership of what a singleton factory returns unless told otherwise, and
    // would delete a scope that C++ owns.
    if (scope) QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}
