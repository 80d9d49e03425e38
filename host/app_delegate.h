#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <memory>

class QMenu;

// Owns the tray icon and drives the window as a drop-down panel of it: a plain
// click drops the window under the icon or hides it, a right click (or a
// Control-click) opens the menu "Open QUIB" / "Quit QUIB", and the window hides
// when the application loses activation. Requests to open links or to reopen
// bring the window up. Every window operation does nothing without a window.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using LinkSink = std::function<void(const QUrl&)>;

    // `reclickGuardMs`: a plain click this soon after the window was hidden for
    // losing activation is the same click that took activation away (a tray that
    // takes focus when clicked), so it must not bring the window straight back.
    explicit AppDelegate(QWindow* window, LinkSink links = {}, QObject* parent = nullptr,
                         int reclickGuardMs = 300);
    ~AppDelegate() override;

    // Puts the icon into the tray and starts watching for loss of activation.
    // False when there is no tray to put it in.
    bool installStatusItem();
    QSystemTrayIcon* statusItem() const { return _statusItem.get(); }
    QMenu* statusMenu() const { return _menu.get(); }

    // Whether loss of activation hides the window (a panel); off for an ordinary window.
    void setHidesOnDeactivation(bool hides) { _hidesOnDeactivation = hides; }

    void toggleWindow();
    // Places a hidden window under the icon, then raises and activates it.
    void showWindow();
    void hideWindow();
    // Passes the links on first, then shows the window.
    void openLinks(const QList<QUrl>& links);
    void reopen() { showWindow(); }
    void positionUnderStatusItem(QWindow* window);

    // While held (the file picker is open), loss of activation hides nothing.
    void holdOpen(bool hold);

    void statusItemActivated(QSystemTrayIcon::ActivationReason reason);
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    // Where the icon is on screen; an invalid rectangle when unknown.
    virtual QRect statusItemGeometry() const;
    virtual bool applicationIsActive() const;

private:
    void _showStatusMenu();
    void _quit();

    QPointer<QWindow> _window;
    LinkSink _links;
    std::unique_ptr<QSystemTrayIcon> _statusItem;
    std::unique_ptr<QMenu> _menu;
    bool _hidesOnDeactivation = true;
    int _holds = 0;
    int _reclickGuardMs;
    QElapsedTimer _sinceDeactivationHide;
};
