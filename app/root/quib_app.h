#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AppScope;
class DeckController;
class DeepLinks;
class LogController;
class Navigator;
class QQmlEngine;
class QuibApi;
class ServiceConfig;
class StashStore;

// The application root: owns for the whole run one service client, the deck and
// log controllers, the stash store and the deep-link intake, and hands them to the
// views through AppScope. The root view (Main.qml) shows `tab`.
class QuibApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the host")
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabNames READ tabNames CONSTANT)

public:
    // The one list of the tabs, in the order of the tab bar; everything else (the
    // bar's labels, the screens, Ctrl+1…N, the wrap of Ctrl+PageUp/PageDown, the
    // range of `tab`) follows from it.
    enum class Tab { Quib, Stash, Push, Log };
    Q_ENUM(Tab)
    // The tabs' names as the tab bar shows them ("QUIB", "STASH", …), in order.
    static QStringList tabNames();

    // `api` may be given by tests, and its service is then the app's; by default the
    // service is the process's setting (ServiceConfig::current(), read here and
    // nowhere else in the app) and a client is made for it.
    explicit QuibApp(QObject* parent = nullptr, QuibApi* api = nullptr);
    // Teardown: the intake, the deck, the log, the stash, then the client.
    ~QuibApp() override;

    // Starts, without waiting, the stash's load, the deck's first refill and the intake.
    void start();

    int tab() const { return _tab; }
    void setTab(int tab);

    QuibApi* api() const;
    // The service this app talks to, handed to everything that names it.
    const ServiceConfig& service() const;
    DeckController* deck() const;
    LogController* log() const;
    StashStore* stash() const;
    AppScope* scope() const;
    DeepLinks* links() const;
    Navigator* navigator() const;

    // Fetches the item, puts it on top of the deck and shows the deck tab; on any
    // failure shows "NO SUCH IMAGE  #<id>".
    QCoro::Task<void> openLinkedItem(qint64 id);

    // The URL of the root view's QML file, for QQmlApplicationEngine / QQuickView.
    static QUrl rootUrl();
    // Registers the QML module "Quib" with an engine (types and import path) and loads
    // the bundled fonts. Call once per engine before loading any Quib QML.
    static void initQml(QQmlEngine* engine);
    // Starts the slow, window-independent parts of start-up on a worker thread (the
    // image format plugins). Call right after the application object exists;
    // initQml() calls it too.
    static void preload();

signals:
    void tabChanged();

private:
    QuibApi* _api = nullptr;
    DeckController* _deck = nullptr;
    LogController* _log = nullptr;
    StashStore* _stash = nullptr;
    DeepLinks* _links = nullptr;
    Navigator* _navigator = nullptr;
    AppScope* _scope = nullptr;
    int _tab = int(Tab::Quib);
};

using QuibTab = QuibApp::Tab;
