#include "portal_file_chooser.h"

#include "util/logging.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Our own response code: the portal showed no chooser in time.
constexpr uint noChooser = 100;

// A filter on the bus: (name, [(kind, pattern)]), kind 0 being a glob.
struct PortalPattern {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalPattern> patterns;
};
} // namespace

Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilter)

namespace {
QDBusArgument& operator<<(QDBusArgument& argument, const PortalPattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

// Receives the one Response of a portal request.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    uint response = 2;
    QVariantMap results;
public slots:
    void onResponse(uint code, const QVariantMap& values)
    {
        response = code;
        results = values;
        emit answered();
    }
signals:
    void answered();
};

// The portal's name for our window, so its chooser stays on top of it. Only an
// X11 window can be named this way; on Wayland it would take an exported handle.
QString parentWindowHandle(QWindow* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    return QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
}
} // namespace

PortalFileChooser::PortalFileChooser(QObject* parent) : QObject(parent)
{
    qDBusRegisterMetaType<PortalPattern>();
    qDBusRegisterMetaType<QList<PortalPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

bool PortalFileChooser::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(portalService)) return true;
    const QDBusReply<QStringList> startable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(portalService);
}

QCoro::Task<PortalFileChooser::Answer> PortalFileChooser::openFile(Request request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return Answer{};
    QPointer<PortalFileChooser> self(this);

    // The request's object path is known before the call, so its Response is
    // listened for before it can be sent.
    const QString token = QStringLiteral("quib%1").arg(QRandomGenerator::global()->generate());
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString handle = QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
    ResponseCatcher catcher;
    // A portal that goes away mid-request never answers; that ends the wait too.
    QDBusServiceWatcher gone(portalService, bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &catcher,
            [&catcher]() { catcher.onResponse(2, {}); });
    bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), &catcher,
                SLOT(onResponse(uint, QVariantMap)));

    PortalFilter filter{request.filterName, {}};
    for (const QString& pattern : request.patterns)
        filter.patterns.append(PortalPattern{0, pattern});
    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("modal"), true},
        {QStringLiteral("multiple"), false},
        {QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter})},
        {QStringLiteral("current_filter"), QVariant::fromValue(filter)},
    };
    if (!request.folder.isEmpty())
        options.insert(QStringLiteral("current_folder"),
                       QFile::encodeName(request.folder).append('\0'));

    // A chooser that shows takes the focus from this application. Until it has,
    // the wait is bounded: a portal that takes the call and then shows nothing
    // would otherwise leave the pick hanging for as long as it stays on the bus.
    // The focus may also have gone elsewhere (another window, a notification) and
    // come back with no answer: a chooser, modal to our window, would still hold
    // it, so the wait is bounded again from then on.
    bool chooserSeen = false;
    QTimer patience;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, &catcher,
            [&chooserSeen, &patience, ms = _patienceMs](Qt::ApplicationState state) {
                const bool away = state != Qt::ApplicationActive;
                if (away == chooserSeen) return;
                chooserSeen = away;
                if (!away) patience.start(ms);
            });
    patience.setSingleShot(true);
    connect(&patience, &QTimer::timeout, &catcher, [&catcher, &chooserSeen]() {
        if (!chooserSeen) catcher.onResponse(noChooser, {});
    });
    patience.start(_patienceMs);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, chooserInterface,
                                                       QStringLiteral("OpenFile"));
    call << parentWindowHandle(request.parent) << request.title << options;
    QDBusPendingReply<QDBusObjectPath> reply = co_await bus.asyncCall(call, _patienceMs);
    if (!self) co_return Answer{};
    if (reply.isError()) {
        qCWarning(lcHost).noquote() << "the portal's file chooser failed:" << reply.error().message();
        const bool silent = reply.error().type() == QDBusError::NoReply ||
                            reply.error().type() == QDBusError::Timeout;
        co_return Answer{false, std::nullopt, silent};
    }
    // Older portals choose the path themselves.
    if (reply.value().path() != handle) {
        bus.disconnect(portalService, handle, requestInterface, QStringLiteral("Response"),
                       &catcher, SLOT(onResponse(uint, QVariantMap)));
        handle = reply.value().path();
        bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), &catcher,
                    SLOT(onResponse(uint, QVariantMap)));
    }
    if (catcher.response == noChooser) co_return _giveUp(handle);
    co_await qCoro(&catcher, &ResponseCatcher::answered);
    if (!self) co_return Answer{};

    if (catcher.response == noChooser) co_return _giveUp(handle);
    // 0: chosen, 1: cancelled by the user, 2: ended some other way.
    if (catcher.response == 2) {
        qCWarning(lcHost) << "the portal's file chooser ended without an answer";
        co_return Answer{};
    }
    if (catcher.response != 0) co_return Answer{true, std::nullopt};
    const QStringList uris = catcher.results.value(QStringLiteral("uris")).toStringList();
    const QUrl chosen = uris.isEmpty() ? QUrl() : QUrl(uris.first());
    if (!chosen.isLocalFile()) co_return Answer{true, std::nullopt};
    co_return Answer{true, chosen.toLocalFile()};
}

PortalFileChooser::Answer PortalFileChooser::_giveUp(const QString& handle) const
{
    qCWarning(lcHost) << "the portal showed no file chooser within" << _patienceMs
                        << "ms; closing its request";
    // Closed, so a chooser that does turn up late does not answer a pick long over.
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        portalService, handle, requestInterface, QStringLiteral("Close")));
    return Answer{false, std::nullopt, true};
}

#include "portal_file_chooser.moc"
