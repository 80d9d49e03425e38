#include "quib_app.h"

#include "api/quib_api.h"
#include "app_scope.h"
#include "deep_links.h"
#include "records/failure.h"
#include "platform/platform.h"
#include "service_config.h"
#include "state/deck_controller.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include "widgets/decoded_picture.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFont>
#include <QMetaObject>
#include <QQmlEngine>
#include <QThreadPool>

extern void qml_register_types_Quib();

QuibApp::QuibApp(QObject* parent, QuibApi* api) : QObject(parent)
{
    _api = api ? api : new QuibApi(ServiceConfig::current().baseUrl(), this);
    if (!_api->parent())
        _api->setParent(this);
    _deck = new DeckController(_api, this);
    _log = new LogController(_api, this);
    _stash = new StashStore(this);
    QPointer<QuibApp> self(this);
    _links = new DeepLinks(
        Platform::deepLinks(),
        [self](qint64 id) {
            if (self)
                self->_openItem(id); // not waited for; the coroutine catches everything
        },
        this);
    _scope = new AppScope(_api, _deck, _log, _stash, this);
}

QuibApp::~QuibApp()
{
    _links->dispose();
    _deck->release();
    _log->release();
    _stash->release();
    _api->close();
}

void QuibApp::start()
{
    // Started side by side; none is waited for, each reports its own failures.
    [](QPointer<StashStore> stash) -> QCoro::Task<void> {
        try {
            if (stash)
                co_await stash->load();
        } catch (...) {
        }
    }(_stash);
    [](QPointer<DeckController> deck) -> QCoro::Task<void> {
        try {
            if (deck)
                co_await deck->start();
        } catch (...) {
        }
    }(_deck);
    [](QPointer<DeepLinks> links) -> QCoro::Task<void> {
        try {
            if (links)
                co_await links->start();
        } catch (...) {
        }
    }(_links);
}

void QuibApp::setTab(int tab)
{
    if (tab < 0 || tab > 3)
        return;
    // Selecting the tab already shown changes nothing visible.
    if (_tab == tab)
        return;
    _tab = tab;
    emit tabChanged();
}

QuibApi* QuibApp::api() const { return _api; }
DeckController* QuibApp::deck() const { return _deck; }
LogController* QuibApp::log() const { return _log; }
StashStore* QuibApp::stash() const { return _stash; }
AppScope* QuibApp::scope() const { return _scope; }
DeepLinks* QuibApp::links() const { return _links; }

QCoro::Task<void> QuibApp::_openItem(qint64 id)
{
    QPointer<QuibApp> self(this);
    QPointer<QuibApi> api(_api);
    try {
        if (!api)
            co_return;
        const Item item = co_await api->item(id);
        if (!self)
            co_return;
        self->_deck->showItem(item);
        self->setTab(int(QuibTab::quib));
    } catch (...) {
        if (!self)
            co_return;
        QObject* host = self->_scope->messenger();
        if (host) {
            QMetaObject::invokeMethod(host, "show",
                                      Q_ARG(QVariant, QStringLiteral("NO SUCH IMAGE  #") + QString::number(id)),
                                      Q_ARG(QVariant, true));
        }
    }
}

QUrl QuibApp::rootUrl() { return QUrl(QStringLiteral("qrc:/Quib/Main.qml")); }

void QuibApp::preload()
{
    static bool started = false;
    if (started) return;
    started = true;
    // The first picture would otherwise load the image format plugins on the way to
    // the first card; they load beside the window's set-up instead. (The fonts stay
    // on the window's thread: a start-up that registered them on a worker while the
    // window set up its default font hung once, under load, before its first frame.)
    QThreadPool::globalInstance()->start([] { DecodedPicture::warmUp(); });
}

void QuibApp::initQml(QQmlEngine* engine)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        qml_register_types_Quib();
        preload();
        const QDir fonts(QStringLiteral(":/Quib/fonts"));
        for (const QString& name : fonts.entryList(QDir::Files))
            QFontDatabase::addApplicationFont(fonts.filePath(name));
        // Any text that names no family of its own (a control's default, a stray
        // label) still reads in the body face rather than the system's sans.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QFont base = QGuiApplication::font();
            base.setFamilies({QStringLiteral("IBM Plex Mono"), QStringLiteral("DejaVu Sans Mono"),
                              QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
            QGuiApplication::setFont(base);
        }
    }
    engine->addImportPath(QStringLiteral("qrc:/"));
}
