#include "app_delegate.h"

#include "status_icon.h"
#include "util/startup_trace.h"
#include "window_placement.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QShortcut>

AppDelegate::AppDelegate(QWindow* window, LinkSink links, QObject* parent, int reclickGuardMs)
    : QObject(parent), _window(window), _links(std::move(links)), _reclickGuardMs(reclickGuardMs)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app)
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AppDelegate::applicationStateChanged);
    // "Quit QUIB" by its key while the window has focus, not only from the open menu.
    if (_window) {
        auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), _window);
        connect(quit, &QShortcut::activated, this, &AppDelegate::_quit);
    }
}

void AppDelegate::_quit()
{
    // Queued, so the menu or shortcut that asked has finished before the loop ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::installStatusItem()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    _statusItem = std::make_unique<QSystemTrayIcon>();
    _statusItem->setIcon(statusIcon());
    _statusItem->setToolTip(QStringLiteral("QUIB"));
    // The menu is not attached to the icon: a plain click must always reach us.
    connect(_statusItem.get(), &QSystemTrayIcon::activated, this,
            &AppDelegate::statusItemActivated);

    _menu = std::make_unique<QMenu>();
    QAction* open = _menu->addAction(QStringLiteral("Open QUIB"));
    connect(open, &QAction::triggered, this, &AppDelegate::showWindow);
    _menu->addSeparator();
    QAction* quit = _menu->addAction(QStringLiteral("Quit QUIB"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &AppDelegate::_quit);

    _statusItem->show();
    return true;
}

void AppDelegate::statusItemActivated(QSystemTrayIcon::ActivationReason reason)
{
    const bool control = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    if (reason == QSystemTrayIcon::Context || (reason == QSystemTrayIcon::Trigger && control)) {
        _showStatusMenu();
        return;
    }
    if (reason == QSystemTrayIcon::Trigger) toggleWindow();
}

void AppDelegate::_showStatusMenu()
{
    if (!_menu) return;
    const QRect icon = statusItemGeometry();
    _menu->popup(icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : QCursor::pos());
}

void AppDelegate::toggleWindow()
{
    if (!_window) return;
    if (_window->isVisible() && applicationIsActive()) {
        hideWindow();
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
    // A window already up keeps its place; only a hidden one drops under the icon.
    if (!_window->isVisible()) positionUnderStatusItem(_window);
    _window->show();
    _window->raise();
    _window->requestActivate();
}

void AppDelegate::hideWindow()
{
    if (_window) _window->hide();
}

void AppDelegate::openLinks(const QList<QUrl>& links)
{
    if (_links) {
        for (const QUrl& link : links)
            _links(link);
    }
    showWindow();
}

void AppDelegate::positionUnderStatusItem(QWindow* window)
{
    if (!window) return;
    const QRect icon = statusItemGeometry();
    if (!icon.isValid()) return;
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize size =
        window->frameGeometry().size().isValid() ? window->frameGeometry().size() : window->size();
    if (const std::optional<QPoint> place =
            ::positionUnderStatusItem(icon, screen->availableGeometry(), size))
        window->setFramePosition(*place);
}

void AppDelegate::holdOpen(bool hold)
{
    _holds = std::max(0, _holds + (hold ? 1 : -1));
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive || !_hidesOnDeactivation || _holds > 0) return;
    if (!_window || !_window->isVisible()) return;
    hideWindow();
    _sinceDeactivationHide.start();
}

QRect AppDelegate::statusItemGeometry() const
{
    return _statusItem ? _statusItem->geometry() : QRect();
}

bool AppDelegate::applicationIsActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}
