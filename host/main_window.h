#pragma once

#include "window_placement.h"

#include <QList>
#include <QQuickView>
#include <QRect>
#include <QTimer>
#include <memory>

class HostServices;
class QuibApp;
class Settings;
class SettingsFile;

// The one window of the program: the drop-down panel under the tray icon, showing
// the app library's root view. The program never closes it, it only hides and shows
// it, so the app's state (scroll positions, typed text, running loads) survives.
// Its frame is kept in the settings and restored at start.
class MainWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 360;
    static constexpr int minimumHeight = 680;
    // Its size where the screen has room; on a smaller one the drop-down panel is
    // made shorter, down to its minimum (the tray's delegate fits it each time).
    static constexpr int preferredWidth = 420;
    static constexpr int preferredHeight = 760;
    static WindowSizes panelSizes()
    {
        return {QSize(preferredWidth, preferredHeight), QSize(minimumWidth, minimumHeight)};
    }

    // Registers `services` with the app library, then creates the app root and
    // loads its view. `panel`: a frameless window without a taskbar entry (tray
    // mode); otherwise an ordinary window. `settings` keeps the window's frame; null:
    // the services' settings (or, without services, the user's settings file).
    // `startBeforeView`: start() runs before the view is built, so the first
    // requests are on their way while it is.
    MainWindow(HostServices* services, bool panel, Settings* settings = nullptr,
               bool startBeforeView = false);
    ~MainWindow() override;

    // Starts the app library (stash, deck, deep links); later calls do nothing.
    // Its tasks go on in the event loop, so whatever they reach (the delegate for
    // a launching link) needs only to be in place before the loop runs.
    void start();

    QuibApp* app() const { return _app.get(); }
    bool isPanel() const { return _panel; }
    // Turns the window into the drop-down panel or back into an ordinary window,
    // as a tray appears or goes away; a window that is up changes once it is
    // next hidden.
    void setPanel(bool panel);

    // A saved frame worth restoring: valid and touching one of the screens.
    static bool frameIsOnAScreen(const QRect& frame, const QList<QRect>& screens);

signals:
    // Escape with nothing open over the tabs: the panel should go away.
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _applyKind();
    void _restoreFrame();
    void _saveFrame();

    bool _panel;
    bool _wantsPanel;
    std::unique_ptr<SettingsFile> _ownSettings;
    Settings* _settings;
    // The frame was saved this run: a load that comes in later does not move the window.
    bool _frameSaved = false;
    std::unique_ptr<QuibApp> _app;
    bool _started = false;
    QTimer _saveTimer;
};
