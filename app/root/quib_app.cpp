#include "root/quib_app.h"

#include "api/quib_api.h"
#include "api/service_config.h"
#include "platform/platform.h"
#include "records/failure.h"
#include "root/app_scope.h"
#include "root/deep_links.h"
#include "root/navigator.h"
#include "state/deck_controller.h"
#include "state/log_controller.h"
#include "state/stash_store.h"
#include "state/user_failure.h"

#include "picture/decoded_picture.h"
#include "util/async.h"
#include "util/logging.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QResource>
#include <QThreadPool>

extern void qml_register_types_Quib();

QuibApp::QuibApp(QObject* parent, QuibApi* api) : QObject(parent)
{
    _api = api ? api : new QuibApi(ServiceConfig::current().baseUrl(), this);
    const ServiceConfig& service = _api->service();
    if (!_api->parent()) _api->setParent(this);
    // The stash names the service the client talks to: its stored items' fallback
    // addresses are built from the same base.
    _stash = new StashStore(_api->baseUrl(), this);
    _deck = new DeckController(_api, _stash, this);
    _log = new LogController(_api, this);
    _navigator = new Navigator(this);
    QPointer<QuibApp> self(this);
    _links = new DeepLinks(
        Platform::deepLinks(), service.host(),
        [self](qint64 id) {
            // Not waited for: two quick links fetch side by side.
            if (self) Async::detach(self->openLinkedItem(id), lcLinks, "opening a linked item");
        },
        this);
    _scope = new AppScope(service, _api, _deck, _log, _stash, _navigator, this);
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
    Async::detach(_stash->load(), lcState, "loading the stash");
    Async::detach(_deck->start(), lcState, "starting the deck");
    Async::detach(_links->start(), lcLinks, "starting the link intake");
}

QStringList QuibApp::tabNames()
{
    static const QStringList names = [] {
        const QMetaEnum tabs = QMetaEnum::fromType<Tab>();
        QStringList all;
        for (int i = 0; i < tabs.keyCount(); ++i) {
            Q_ASSERT(tabs.value(i) == i); // a tab's number is its place
            all.append(QString::fromLatin1(tabs.key(i)).toUpper());
        }
        return all;
    }();
    return names;
}

void QuibApp::setTab(int tab)
{
    if (tab < 0 || tab >= tabNames().size()) return;
    // Selecting the tab already shown changes nothing visible.
    if (_tab == tab) return;
    _tab = tab;
    emit tabChanged();
}

QuibApi* QuibApp::api() const
{
    return _api;
}
const ServiceConfig& QuibApp::service() const
{
    return _api->service();
}
DeckController* QuibApp::deck() const
{
    return _deck;
}
LogController* QuibApp::log() const
{
    return _log;
}
StashStore* QuibApp::stash() const
{
    return _stash;
}
AppScope* QuibApp::scope() const
{
    return _scope;
}
DeepLinks* QuibApp::links() const
{
    return _links;
}
Navigator* QuibApp::navigator() const
{
    return _navigator;
}

QCoro::Task<void> QuibApp::openLinkedItem(qint64 id)
{
    QPointer<QuibApp> self(this);
    QPointer<QuibApi> api(_api);
    std::exception_ptr failure;
    try {
        if (!api) throw NetworkFailure(QStringLiteral("no service client"));
        const Item item = co_await api->item(id);
        if (!self) co_return;
        self->_deck->showItem(item);
        self->setTab(int(Tab::Quib));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    self->_navigator->showMessage(
        userFailureText(failure, FailureShownOn::link, self->service(), id), true);
}

QUrl QuibApp::rootUrl()
{
    return QUrl(QStringLiteral("qrc:/Quib/Main.qml"));
}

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
        for (const QString& name : fonts.entryList(QDir::Files)) {
            // Read in place from the library's own mapped bytes: a font added by
            // its path is copied whole onto the heap and kept for the session
            // (0.6 MB for the three), where only the pages FreeType reads of the
            // mapping are ever resident.
            const QResource font(fonts.filePath(name));
            if (font.compressionAlgorithm() == QResource::NoCompression && font.data())
                QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                    reinterpret_cast<const char*>(font.data()), qsizetype(font.size())));
            else
                QFontDatabase::addApplicationFont(fonts.filePath(name));
        }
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
