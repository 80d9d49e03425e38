#pragma once

#include <QList>
#include <QQuickView>
#include <QRect>
#include <QTimer>
#include <memory>

class HostServices;
class QSettings;
class QuibApp;

// The one window of the program: the drop-down panel under the tray icon, showing
// the app library's root view. The program never closes it, it only hides and shows
// it, so the app's state (scroll positions, typed text, running loads) survives.
// Its frame is kept under "QUIBMainWindow" in the settings and restored at start.
class MainWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 360;
    static constexpr int minimumHeight = 680;

    // Registers `services` with the app library and creates the app root; the view
    // is built by start(). `panel`: a frameless window without a taskbar entry (tray
    // mode); otherwise an ordinary window. `settings` null: the user's QSettings.
    MainWindow(HostServices* services, bool panel, QSettings* settings = nullptr);
    ~MainWindow() override;

    // Starts the app library (stash, deck, deep links), then builds the root view.
    // Call once, after the delegate is in place so a launching link can show the
    // window; later calls do nothing.
    void start();

    QuibApp* app() const { return _app.get(); }
    bool isPanel() const { return _panel; }

    // Whether a page, sheet or dialog is open over the tabs.
    bool somethingOpenOverTabs() const;

    // A saved frame worth restoring: valid and touching one of the screens.
    static bool frameIsOnAScreen(const QRect& frame, const QList<QRect>& screens);

signals:
    // Escape with nothing open over the tabs: the panel should go away.
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _restoreFrame();
    void _saveFrame();

    bool _panel;
    std::unique_ptr<QSettings> _ownSettings;
    QSettings* _settings;
    std::unique_ptr<QuibApp> _app;
    QTimer _saveTimer;
};
