/*
 * Merges two independent sources into one answer on whether a tray is there: D-Bus for
 * StatusNotifierItem hosts, and a private X connection for the XEmbed tray. The constructor
 * subscribes first and then asks for the present state, blocking, so its caller can use
 * available() at once. Later changes arrive through the event loop and pass through _setHost() or
 * _setXEmbedOwner(), which ignore repeats, raise the generation on an arrival and emit changed().
 * Item announcements take a separate path: they are matched against this process's id and lead to
 * ownItemRegistered().
 */
#include "tray_watch.h"

#include "util/logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

// The XEmbed tray's selection, on an X connection of our own: its owner now,
// MANAGER announcements on the root window when a tray takes it, and the owner's
// window going away when the tray ends.
class TrayWatch::XEmbed {
public:
    // Every early return leaves _notifier null, which usable() reports, and TrayWatch then drops
    // the object.
    explicit XEmbed(TrayWatch* watch) : _watch(watch)
    {
        int screenNumber = 0;
        // A failed xcb_connect() still returns a connection object carrying an error, which the
        // destructor has to release as well.
        _x = xcb_connect(nullptr, &screenNumber);
        if (!_x || xcb_connection_has_error(_x)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(_x));
        // The display name picks the screen: for ":0.1" screenNumber is 1, so the iterator
        // advances once. rem reaches 0 if the list ends before that screen.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) return;
        _root = screens.data->root;
        const QByteArray selectionName = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber);
        _selection = atom(selectionName);
        _manager = atom("MANAGER");
        if (!_selection || !_manager) return;
        // MANAGER goes to the root window with the structure mask.
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Selected before the first lookup, so a tray that starts in between is either found by
        // followOwner() or announced afterwards.
        xcb_change_window_attributes(_x, _root, XCB_CW_EVENT_MASK, &rootMask);
        _notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(_x), QSocketNotifier::Read);
        QObject::connect(_notifier.get(), &QSocketNotifier::activated, _watch,
                         [this]() { readEvents(); });
        followOwner();
    }

    ~XEmbed()
    {
        // The notifier watches the connection's socket, so it goes before xcb_disconnect() closes
        // that socket.
        _notifier.reset();
        if (_x) xcb_disconnect(_x);
    }

    bool usable() const { return _notifier != nullptr; }

    // Looks the owner up and watches its window for its end. Asked again after
    // the mask is set, so an owner that went in between is not missed.
    void followOwner()
    {
        // If tray A is found but B replaces it before the second lookup, the two answers differ
        // and the next round starts with B. Without an owner both lookups give 0, which is
        // reported as no tray. The limit of three keeps a quickly changing selection from holding
        // up the event loop.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const xcb_window_t owner = currentOwner();
            if (owner) {
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(_x, owner, XCB_CW_EVENT_MASK, &mask);
            }
            if (currentOwner() == owner) {
                _watch->_setXEmbedOwner(owner);
                return;
            }
        }
        _watch->_setXEmbedOwner(currentOwner());
    }

private:
    xcb_atom_t atom(const QByteArray& name)
    {
        // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE
        // comes back only on failure.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            _x, xcb_intern_atom(_x, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    }

    xcb_window_t currentOwner()
    {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(_x, xcb_get_selection_owner(_x, _selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_WINDOW_NONE;
        std::free(reply);
        return owner;
    }

    void readEvents()
    {
        // Events only set this flag. The lookup needs round trips to the server, so a burst of
        // events costs one followOwner() after the queue is drained.
        bool recheck = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(_x)) {
            // The top bit marks events sent by another client, as MANAGER is: a client message
            // (33) then arrives as 161, and the mask brings it back to 33.
            switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // MANAGER serves other manager selections too; the second data word names the
                // selection taken, so only this screen's tray counts.
                if (message->type == _manager && message->format == 32 &&
                    message->data.data32[1] == _selection)
                    recheck = true;
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                // Looked up again instead of cleared, since another tray may own the selection by
                // now.
                if (destroyed->window == _watch->_xembedOwner) recheck = true;
                break;
            }
            default:
                // Errors (a window gone before its mask was set) and the rest.
                break;
            }
            std::free(event);
        }
        // xcb_poll_for_event() returns null both for an empty queue and for a lost connection, so
        // the error is asked for separately. A closed socket stays readable, and an enabled
        // notifier would keep firing.
        if (xcb_connection_has_error(_x)) {
            // The display went away: no XEmbed tray from now on.
            _notifier->setEnabled(false);
            _watch->_setXEmbedOwner(0);
            return;
        }
        if (recheck) followOwner();
        xcb_flush(_x);
    }

    TrayWatch* _watch;
    xcb_connection_t* _x = nullptr;
    xcb_window_t _root = XCB_WINDOW_NONE;
    xcb_atom_t _selection = XCB_ATOM_NONE;
    xcb_atom_t _manager = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> _notifier;
};

TrayWatch::TrayWatch(bool watchX11, QObject* parent)
    : QObject(parent), _busWatch(watcherService, QDBusConnection::sessionBus(),
                                 QDBusServiceWatcher::WatchForOwnerChange)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    connect(&_busWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &TrayWatch::_watcherOwnerChanged);
    // Whoever owns the watcher's name sends these; subscribed by name, they
    // follow the owner across restarts.
    bus.connect(watcherService, watcherPath, watcherInterface,
                QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(_hostRegisteredSignal()));
    bus.connect(watcherService, watcherPath, watcherInterface,
                QStringLiteral("StatusNotifierItemRegistered"), this,
                SLOT(_itemRegisteredSignal(QString)));
    // The answer decides how QUIB starts, so it is waited for, bounded.
    if (bus.isConnected() && bus.interface()->isServiceRegistered(watcherService)) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        ask.setArguments({watcherInterface, QStringLiteral("IsStatusNotifierHostRegistered")});
        // Gives up after 2 seconds. An error or timeout leaves _hostRegistered false, and a
        // StatusNotifierHostRegistered signal can still set it later.
        const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            _hostRegistered =
                qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    }
    if (watchX11) {
        _xembed = std::make_unique<XEmbed>(this);
        if (!_xembed->usable()) _xembed.reset();
    }
    // The first tray state counts as one appearance, however it was found. The D-Bus answer above
    // sets _hostRegistered without counting, while an XEmbed owner has already raised the count
    // through _setXEmbedOwner(); with either or both the result is 1.
    if (available()) _generation = 1;
}

// Defined here because the unique_ptr needs the complete XEmbed type to delete it.
TrayWatch::~TrayWatch() = default;

// newOwner is empty when the watcher left the bus. Raising _hostQuestion first makes answers still
// under way from the old watcher stale. Going through false also means that a replacement watcher
// which already has a host counts as a new appearance.
void TrayWatch::_watcherOwnerChanged(const QString&, const QString&, const QString& newOwner)
{
    ++_hostQuestion;
    // A new watcher has no host until one registers or it says it has one.
    _setHost(false);
    if (!newOwner.isEmpty()) _askForHost();
}

void TrayWatch::_askForHost()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    ask.setArguments({watcherInterface, QStringLiteral("IsStatusNotifierHostRegistered")});
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    // Captured by value: if the watcher changes again before the answer comes, _hostQuestion has
    // moved on from, say, 1 to 2 and the answer for 1 is dropped.
    const int question = _hostQuestion;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (question != _hostQuestion) return;
                if (reply.isError()) {
                    qCInfo(lcHost).noquote()
                        << "tray: the StatusNotifierItem watcher did not say whether it has a "
                           "host:"
                        << reply.error().message();
                    return;
                }
                // A "no" changes nothing: the state was already set to false before asking, and a
                // host that registered while the answer was under way must not be undone.
                if (reply.value().variant().toBool()) _setHost(true);
            });
}

void TrayWatch::_hostRegisteredSignal()
{
    _setHost(true);
}

void TrayWatch::_itemRegisteredSignal(const QString& service)
{
    // Watchers announce an item by the name it registered with (Qt's carries the
    // process id) or by its connection's unique name, with or without its path.
    const QString name = service.section(QLatin1Char('/'), 0, 0);
    const qint64 pid = QCoreApplication::applicationPid();
    // The hyphen after the number keeps process 42 from matching an item of process 421.
    if (name.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(pid))) {
        emit ownItemRegistered();
        return;
    }
    // Empty when the watcher announced a bare path such as "/StatusNotifierItem", which leaves no
    // connection to ask about.
    if (name.isEmpty()) return;
    // For a name like ":1.57" only the bus knows the process behind it, so the signal follows
    // later, when the answer arrives, and not at all if the lookup fails.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask.setArguments({name});
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, pid](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError() && qint64(reply.value()) == pid) emit ownItemRegistered();
            });
}

// State and generation are updated before changed() is emitted, so its receivers read the new
// values. Only arrivals count: a host that leaves and returns takes the generation from 1 to 2.
void TrayWatch::_setHost(bool registered)
{
    if (registered == _hostRegistered) return;
    _hostRegistered = registered;
    if (registered) ++_generation;
    qCDebug(lcHost).noquote() << (registered ? "tray: a StatusNotifierItem host is there"
                                             : "tray: the StatusNotifierItem host went away");
    emit changed();
}

// Compares windows, not just presence: when one tray directly replaces another, available() stays
// true but the generation still rises and changed() is emitted.
void TrayWatch::_setXEmbedOwner(quint32 owner)
{
    if (owner == _xembedOwner) return;
    _xembedOwner = owner;
    if (owner) ++_generation;
    qCDebug(lcHost).noquote() << (owner ? "tray: an XEmbed tray is there"
                                        : "tray: the XEmbed tray went away");
    emit changed();
}
