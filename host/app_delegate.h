#pragma once

#include "autostart_entry.h"
#include "held_modifiers.h"
#include "window_placement.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class TrayWatch;

// Owns the tray icon and drives the window as a drop-down panel of it: a plain
// click drops the window under the icon or hides it, a right click (or a
// Control-click) opens the menu "Open QUIB" / "Start at Login" / "Quit QUIB", and
// the window hides when the application loses activation. A request to reopen (a
// second launch, with or without a link) brings the window up; the link itself goes
// straight to the link intake, not through here. Every window operation does nothing without a
// window. The menu is the tray icon's own, so panels speaking StatusNotifierItem
// get it exported and draw it themselves.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `reclickGuardMs`: a plain click this soon after the window was hidden for
    // losing activation is the same click that took activation away (a tray that
    // takes focus when clicked), so it must not bring the window straight back.
    explicit AppDelegate(QWindow* window, QObject* parent = nullptr, int reclickGuardMs = 300);
    ~AppDelegate() override;

    // Puts the icon into the tray and starts watching for loss of activation.
    // False when there is no tray to put it in.
    bool installStatusItem();

    // Follows the trays `trays` reports for the rest of the run (null: none ever):
    // the icon goes into each tray that appears, also one that replaces another
    // (a restarted panel), and while there is none the window is an ordinary one
    // the user can reach. Then the launch: in a tray the window drops down once
    // the tray has placed the icon, unless `quietly` (started at login); without
    // a tray the ordinary window shows (minimised when quiet).
    void launch(TrayWatch* trays, bool quietly);
    bool inTray() const { return _statusItem != nullptr; }

    // Whether the pointer can stand in for the icon's place: not for an X11
    // program in a Wayland session, where Xwayland knows the pointer only while
    // it is over one of its windows, so it tells where it last was there.
    static bool pointerIsTrustworthy(const QString& platformName, bool waylandSession);
    void setPointerTrusted(bool trusted) { _pointerTrusted = trusted; }
    QSystemTrayIcon* statusItem() const { return _statusItem.get(); }
    QMenu* statusMenu() const { return _menu.get(); }

    // Whether loss of activation hides the window (a panel); off for an ordinary window.
    void setHidesOnDeactivation(bool hides) { _hidesOnDeactivation = hides; }

    // Whether the window system places windows itself (Wayland): the window is
    // then shown and activated but never moved. Found out from the platform.
    bool compositorPlacesWindows() const { return _compositorPlaces; }
    void setCompositorPlacesWindows(bool places) { _compositorPlaces = places; }

    // Where "Start at Login" writes its entry (tests point it elsewhere).
    void setAutostartEntry(const AutostartEntry& entry);
    QAction* startAtLoginAction() const { return _startAtLogin; }
    // Reads the entry again: the check mark, or why it cannot be used.
    void refreshStartAtLogin();

    void toggleWindow();
    // Places a hidden window under the icon, then raises and activates it.
    void showWindow();
    void hideWindow();
    void reopen() { showWindow(); }
    // Places the window under the icon (or the clicking pointer) and, where sizes
    // are set, makes it as tall as the room there allows.
    void positionUnderStatusItem(QWindow* window);
    // The sizes a drop-down window may take (client sizes); the delegate then fixes
    // its size each time it shows it. Without them the window keeps its size.
    void setWindowSizes(const WindowSizes& sizes) { _sizes = sizes; }

    // Escape in the window: a panel goes away, an ordinary window stays.
    void dismiss();

    // While held (the file picker is open), loss of activation hides nothing.
    void holdOpen(bool hold);

    // The tray announced our item: the launch's drop-down waited for it.
    void statusItemRegistered();

signals:
    // The icon went into a tray (the window is a drop-down panel now) or the
    // tray went away (the window is an ordinary one).
    void trayModeChanged(bool inTray);

public:
    void statusItemActivated(QSystemTrayIcon::ActivationReason reason);
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the icon is on screen; an invalid rectangle when unknown.
    virtual QRect statusItemGeometry() const;
    virtual bool applicationIsActive() const;
    virtual QPoint pointerPosition() const;

private:
    void _buildMenu();
    void _showStatusMenu();
    void _openFromMenu();
    void _setStartAtLogin(bool enabled);
    void _quit();
    WindowSizes _frameSizes(const QWindow* window) const;
    void _resize(QWindow* window, const QSize& frame);
    void _followTrays(bool launching);
    void _showOncePlaced();
    void _placed();

    QPointer<QWindow> _window;
    std::optional<WindowSizes> _sizes;
    std::unique_ptr<QSystemTrayIcon> _statusItem;
    std::unique_ptr<QMenu> _menu;
    QAction* _startAtLogin = nullptr;
    AutostartEntry _autostart;
    // Control held at a tray click makes it a Control-click.
    HeldModifiers _modifiers;
    // The pointer at the tray click (or menu choice) now being answered: the icon's
    // stand-in when the tray does not say where the icon is.
    std::optional<QPoint> _trayPointer;
    bool _compositorPlaces = false;
    bool _pointerTrusted = true;
    QPointer<TrayWatch> _trays;
    int _iconGeneration = 0;
    // The launch's drop-down, waiting for the tray to place the icon; the timer
    // is only a net for a tray that never says so.
    bool _awaitingPlacement = false;
    QTimer _placementNet;
    QPointer<QWindow> _embeddedIcon;
    bool _hidesOnDeactivation = true;
    int _holds = 0;
    int _reclickGuardMs;
    QElapsedTimer _sinceDeactivationHide;
    // Whether the window has had focus since it was last shown. Only a window that
    // had focus can lose it: a deactivation reported after a show but before the
    // window's own activation is the late news of an earlier hide.
    bool _activatedSinceShow = false;
    // Whether the window has drawn since it was last shown; only a window that
    // tells (a Qt Quick window) is ever taken not to have.
    bool _drawnSinceShow = true;
};
