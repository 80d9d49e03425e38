#include "app_delegate.h"

#include "app_identity.h"
#include "status_icon.h"
#include "tray_watch.h"
#include "util/logging.h"
#include "util/startup_trace.h"
#include "window_placement.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QQuickWindow>
#include <QScreen>
#include <QtDebug>

namespace {
// How long the launch's drop-down waits for a tray that never says it placed the
// icon; trays that say so are much quicker.
constexpr int placementNetMs = 3000;
// The window Qt's XEmbed icon lives in; it is mapped once the tray embeds it.
const QString embeddedIconName = QStringLiteral("QSystemTrayIconSysWindow");
} // namespace

AppDelegate::AppDelegate(QWindow* window, QObject* parent, int reclickGuardMs)
    : QObject(parent), _window(window), _reclickGuardMs(reclickGuardMs)
{
    // Wayland compositors place windows themselves and ignore positions asked for.
    _compositorPlaces = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    _pointerTrusted = pointerIsTrustworthy(QGuiApplication::platformName(),
                                           qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                                               qEnvironmentVariable("XDG_SESSION_TYPE") ==
                                                   QLatin1String("wayland"));
    _placementNet.setSingleShot(true);
    _placementNet.setInterval(placementNetMs);
    connect(&_placementNet, &QTimer::timeout, this, &AppDelegate::_placed);
    _buildMenu();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app)
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AppDelegate::applicationStateChanged);
    // "Quit QUIB" by its key while the window has focus is the view's own shortcut.
    if (_window) {
        connect(_window, &QWindow::activeChanged, this, [this]() {
            if (_window && _window->isActive()) {
                _activatedSinceShow = true;
                qCDebug(lcHost, "window has the focus");
            }
        });
        connect(_window, &QWindow::visibleChanged, this,
                [](bool visible) { qCDebug(lcHost, visible ? "window is up" : "window is down"); });
        if (auto* quick = qobject_cast<QQuickWindow*>(_window.data())) {
            _drawnSinceShow = false;
            // From the render thread where there is one: queued to this thread.
            connect(quick, &QQuickWindow::frameSwapped, this, [this] {
                if (!_drawnSinceShow) qCDebug(lcHost, "window drawn");
                _drawnSinceShow = true;
            });
        }
    }
}

void AppDelegate::_quit()
{
    // Queued, so the menu or shortcut that asked has finished before the loop ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::pointerIsTrustworthy(const QString& platformName, bool waylandSession)
{
    return !(waylandSession && platformName == QLatin1String("xcb"));
}

void AppDelegate::launch(TrayWatch* trays, bool quietly)
{
    _trays = trays;
    if (_trays) connect(_trays, &TrayWatch::changed, this, [this]() { _followTrays(false); });
    if (_trays)
        connect(_trays, &TrayWatch::ownItemRegistered, this, &AppDelegate::statusItemRegistered);
    _followTrays(true);
    if (!_window) return;
    if (inTray()) {
        // Dropped down at launch, so that starting QUIB visibly does something; a
        // click on the icon or anywhere else puts it away. Where the icon is, and
        // so where the window goes, is known once the tray has placed it.
        if (!quietly) _showOncePlaced();
    } else if (quietly) {
        _window->showMinimized();
    } else {
        showWindow();
    }
}

void AppDelegate::_followTrays(bool launching)
{
    const bool present = _trays && _trays->available();
    const bool wasInTray = inTray();
    if (!present) {
        _statusItem.reset();
    } else if (!_statusItem || _trays->generation() != _iconGeneration) {
        // A new tray (or one restarted) knows nothing of an icon put into the
        // last one: the icon is made again, which registers it afresh.
        _statusItem.reset();
        _iconGeneration = _trays->generation();
        installStatusItem();
    }
    const bool nowInTray = inTray();
    if (!launching && nowInTray == wasInTray) return;
    _hidesOnDeactivation = nowInTray;
    emit trayModeChanged(nowInTray);
    if (launching || !_window) return;
    if (!nowInTray) {
        qCDebug(lcHost, "the tray went away; QUIB's window stays up as an ordinary one");
        _awaitingPlacement = false;
        _placementNet.stop();
        showWindow();
    }
}

void AppDelegate::_showOncePlaced()
{
    _awaitingPlacement = true;
    // An XEmbed tray maps the icon's window when it embeds it; a StatusNotifierItem
    // host's watcher announces the item once registered.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->objectName() != embeddedIconName) continue;
        _embeddedIcon = window;
        if (window->isExposed()) {
            QMetaObject::invokeMethod(this, &AppDelegate::_placed, Qt::QueuedConnection);
            return;
        }
        window->installEventFilter(this);
    }
    _placementNet.start();
}

void AppDelegate::statusItemRegistered()
{
    _placed();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _embeddedIcon && event->type() == QEvent::Expose && _embeddedIcon->isExposed()) {
        _embeddedIcon->removeEventFilter(this);
        // Queued, so the geometry the same configure brought is the icon's.
        QMetaObject::invokeMethod(this, &AppDelegate::_placed, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::_placed()
{
    if (!_awaitingPlacement) return;
    _awaitingPlacement = false;
    _placementNet.stop();
    if (_embeddedIcon) _embeddedIcon->removeEventFilter(this);
    showWindow();
}

void AppDelegate::dismiss()
{
    if (inTray()) hideWindow();
}

bool AppDelegate::installStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    _statusItem = std::make_unique<QSystemTrayIcon>();
    _statusItem->setIcon(statusIcon());
    _statusItem->setToolTip(AppIdentity::displayName());
    // The icon's own menu: the XEmbed tray pops it on a right click, and a
    // StatusNotifierItem exports it over dbusmenu for the panel to draw. A plain
    // click is not taken by it and still reaches statusItemActivated.
    _statusItem->setContextMenu(_menu.get());
    connect(_statusItem.get(), &QSystemTrayIcon::activated, this,
            &AppDelegate::statusItemActivated);
    _statusItem->show();
    return true;
}

void AppDelegate::_buildMenu()
{
    _menu = std::make_unique<QMenu>();
    _menu->setTitle(AppIdentity::displayName());
    _menu->setToolTipsVisible(true);
    QAction* open = _menu->addAction(QStringLiteral("Open QUIB"));
    connect(open, &QAction::triggered, this, &AppDelegate::_openFromMenu);
    _menu->addSeparator();
    _startAtLogin = _menu->addAction(QStringLiteral("Start at Login"));
    _startAtLogin->setCheckable(true);
    // `triggered` comes only from the user, never from refreshStartAtLogin's setChecked.
    connect(_startAtLogin, &QAction::triggered, this, &AppDelegate::_setStartAtLogin);
    _menu->addSeparator();
    QAction* quit = _menu->addAction(QStringLiteral("Quit QUIB"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::_quit);
    // The entry may have been changed from outside since the menu last showed.
    connect(_menu.get(), &QMenu::aboutToShow, this, &AppDelegate::refreshStartAtLogin);
    refreshStartAtLogin();
}

void AppDelegate::setAutostartEntry(const AutostartEntry& entry)
{
    _autostart = entry;
    refreshStartAtLogin();
}

void AppDelegate::refreshStartAtLogin()
{
    if (!_startAtLogin) return;
    const QString problem = _autostart.problem();
    // Unusable: the entry says so in its own place, greyed out, with the reason.
    _startAtLogin->setEnabled(problem.isEmpty());
    _startAtLogin->setText(problem.isEmpty() ? QStringLiteral("Start at Login")
                                             : QStringLiteral("Start at Login (unavailable)"));
    _startAtLogin->setToolTip(problem);
    _startAtLogin->setChecked(problem.isEmpty() && _autostart.isEnabled());
}

void AppDelegate::_setStartAtLogin(bool enabled)
{
    if (!_autostart.setEnabled(enabled))
        qCWarning(lcHost).noquote() << "start at login:" << _autostart.lastError();
    refreshStartAtLogin();
    if (!_autostart.lastError().isEmpty() && _startAtLogin && _startAtLogin->isEnabled())
        _startAtLogin->setToolTip(_autostart.lastError());
}

void AppDelegate::_openFromMenu()
{
    // The menu opened at the icon, so the pointer choosing the entry is near it.
    if (_pointerTrusted) _trayPointer = pointerPosition();
    showWindow();
}

void AppDelegate::statusItemActivated(QSystemTrayIcon::ActivationReason reason)
{
    StartupTrace::step(QStringLiteral("activated"));
    if (reason == QSystemTrayIcon::Context) {
        // The XEmbed tray pops the icon's menu itself, and a panel reading the
        // exported menu never asks; a StatusNotifierItem panel that asks instead
        // (it gives no icon geometry) gets the menu at the pointer.
        if (!statusItemGeometry().isValid()) _showStatusMenu();
        return;
    }
    // The XEmbed tray reports the second of two quick clicks as a double click and
    // not as a click. It only ever opens: a quick pair on a hidden window shows it
    // and leaves it up, and a second click soon after a hiding one still reopens.
    if (reason == QSystemTrayIcon::DoubleClick && _window && _window->isVisible()) return;
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    if (_modifiers.held().testFlag(Qt::ControlModifier)) {
        _showStatusMenu();
        return;
    }
    StartupTrace::step(QStringLiteral("modifiers-read"));
    if (_pointerTrusted) _trayPointer = pointerPosition();
    StartupTrace::step(QStringLiteral("pointer-read"));
    toggleWindow();
    _trayPointer.reset();
}

void AppDelegate::_showStatusMenu()
{
    if (!_menu) return;
    const QRect icon = statusItemGeometry();
    _menu->popup(icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : pointerPosition());
}

void AppDelegate::toggleWindow()
{
    if (!_window) return;
    if (_window->isVisible() && applicationIsActive()) {
        // A click that comes before the window has drawn is one more ask to see
        // it: nobody hides what they have not yet seen.
        if (_drawnSinceShow) {
            qCDebug(lcHost, "hiding the window: a click on the icon");
            hideWindow();
        }
        return;
    }
    if (!_window->isVisible() && _sinceDeactivationHide.isValid() &&
        _sinceDeactivationHide.elapsed() < _reclickGuardMs) {
        _sinceDeactivationHide.invalidate();
        return;
    }
    showWindow();
}

void AppDelegate::showWindow()
{
    if (!_window) return;
    StartupTrace::mark(QStringLiteral("window-shown"));
    _sinceDeactivationHide.invalidate();
    // Shown for any reason, the launch's drop-down is done.
    _awaitingPlacement = false;
    _placementNet.stop();
    // A window already up keeps its place; only a hidden one drops under the icon.
    if (!_window->isVisible()) {
        _activatedSinceShow = false;
        if (qobject_cast<QQuickWindow*>(_window.data())) _drawnSinceShow = false;
        if (!_compositorPlaces) {
            positionUnderStatusItem(_window);
        } else if (_sizes && _window->screen()) {
            // The compositor places it, but the size it asks for is its own.
            const QScreen* screen = _window->screen();
            _resize(_window, sizeForOutput(screen->availableGeometry(), screen->geometry(),
                                           _frameSizes(_window)));
        }
    }
    _trayPointer.reset();
    StartupTrace::step(QStringLiteral("placed"));
    _window->show();
    StartupTrace::step(QStringLiteral("show-called"));
    _window->raise();
    // On Wayland this asks for activation with a token where the compositor offers
    // xdg-activation; the compositor may still decline focus.
    _window->requestActivate();
    StartupTrace::step(QStringLiteral("activation-asked"));
}

void AppDelegate::hideWindow()
{
    if (_window) _window->hide();
}

void AppDelegate::positionUnderStatusItem(QWindow* window)
{
    if (!window) return;
    const WindowSizes sizes = _frameSizes(window);
    std::optional<QRect> place;
    const QRect icon = statusItemGeometry();
    if (icon.isValid()) {
        QScreen* screen = QGuiApplication::screenAt(icon.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        place = placeUnderStatusItem(icon, screen->availableGeometry(), screen->geometry(), sizes);
    } else {
        // A StatusNotifierItem tells nothing about where its icon is; the pointer that
        // clicked it does. Without a tray click to go by, the window stays where it was.
        if (!_trayPointer) return;
        QScreen* screen = QGuiApplication::screenAt(*_trayPointer);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        place =
            placeAtPointer(*_trayPointer, screen->availableGeometry(), screen->geometry(), sizes);
    }
    if (!place) return;
    _resize(window, place->size());
    window->setFramePosition(place->topLeft());
}

namespace {
// What the window system's frame adds to the window's content (nothing for the
// frameless drop-down panel).
QSize frameExtra(const QWindow* window)
{
    const QSize frame = window->frameGeometry().size();
    return frame.isValid() ? frame - window->size() : QSize(0, 0);
}
} // namespace

WindowSizes AppDelegate::_frameSizes(const QWindow* window) const
{
    // Placement works with the frame; the sizes are the window's content.
    const QSize extra = frameExtra(window);
    if (!_sizes) return {window->size() + extra, window->size() + extra};
    return {_sizes->preferred + extra, _sizes->smallest + extra};
}

void AppDelegate::_resize(QWindow* window, const QSize& frame)
{
    if (!_sizes) return;
    const QSize size = frame - frameExtra(window);
    if (size == window->size() && window->minimumSize() == size && window->maximumSize() == size)
        return;
    // A drop-down window has one size at a time (see MainWindow): its bounds move with it.
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    window->resize(size);
}

void AppDelegate::holdOpen(bool hold)
{
    _holds = std::max(0, _holds + (hold ? 1 : -1));
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (_window && _window->isVisible()) _activatedSinceShow = true;
        return;
    }
    if (!_hidesOnDeactivation || _holds > 0) return;
    if (!_window || !_window->isVisible() || !_activatedSinceShow) return;
    // Nor can a window be dismissed before it has drawn: focus taken then is the
    // click on the icon that asked for it, or a launcher taking its focus back.
    if (!_drawnSinceShow) return;
    qCDebug(lcHost, "hiding the window: the application lost activation");
    hideWindow();
    _sinceDeactivationHide.start();
}

QRect AppDelegate::statusItemGeometry() const
{
    return _statusItem ? _statusItem->geometry() : QRect();
}

QPoint AppDelegate::pointerPosition() const
{
    return QCursor::pos();
}

bool AppDelegate::applicationIsActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}
