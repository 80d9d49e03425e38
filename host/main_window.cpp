#include "main_window.h"

#include "host_services.h"
#include "root/navigator.h"
#include "root/quib_app.h"
#include "util/startup_trace.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QScreen>

namespace {
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint;
// Moving or resizing fires many changes; the frame is written once it settles.
constexpr int saveDelayMs = 400;
} // namespace

MainWindow::MainWindow(HostServices* services, bool panel, Settings* settings, bool startBeforeView)
    : _panel(panel), _wantsPanel(panel), _settings(settings)
{
    if (!_settings && services) _settings = &services->settings;
    if (!_settings) {
        _ownSettings = std::make_unique<SettingsFile>();
        _settings = _ownSettings.get();
    }
    if (_panel) setFlags(panelFlags);
    setTitle(QStringLiteral("QUIB"));
    setColor(Qt::black);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(QSize(minimumWidth, minimumHeight));
    resize(preferredWidth, preferredHeight);
    _restoreFrame();
    // The settings are read off this thread while the view is built; when they come
    // in after this, the window takes its frame then, unless it has moved since.
    if (!_settings->isLoaded()) {
        connect(
            _settings, &Settings::loadedChanged, this,
            [this] {
                if (!_frameSaved) _restoreFrame();
            },
            Qt::SingleShotConnection);
    }
    // A drop-down panel has one size. With its smallest and largest size the same,
    // a tiling compositor (sway, i3) floats it at that size instead of tiling it like
    // an application's window, and stacking ones offer no resizing or maximising.
    if (_panel) {
        setMinimumSize(size());
        setMaximumSize(size());
    }

    // Every service must be in the registry before the app root exists: the root
    // takes the deep-link source when it is made.
    if (services) {
        services->registerAll();
        services->files.setTransientParent(this);
    }
    _app = std::make_unique<QuibApp>();
    QuibApp::initQml(engine());
    // The first requests (the deck's cards, the stash) can go out before the view
    // is built, so the service answers while the window's thread builds it; their
    // replies are handled once the event loop runs, when the view exists.
    if (startBeforeView) start();
    setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(_app.get())}});
    setSource(QuibApp::rootUrl());
    StartupTrace::mark(QStringLiteral("root-view"));

    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) _applyKind();
    });

    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(saveDelayMs);
    connect(&_saveTimer, &QTimer::timeout, this, &MainWindow::_saveFrame);
    for (auto signal :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(this, signal, &_saveTimer, qOverload<>(&QTimer::start));
}

MainWindow::~MainWindow()
{
    if (_saveTimer.isActive()) _saveFrame();
    // The view's QML refers to the root; it goes before the root does.
    setSource(QUrl());
}

void MainWindow::setPanel(bool panel)
{
    _wantsPanel = panel;
    // A window that is up keeps its kind until it is next put away: the window
    // system takes a new kind only for a window it maps afresh, and unmapping it
    // for that under the user's eyes (on Wayland: a new surface while the old
    // one may still be drawn to) is worse than waiting.
    if (!isVisible()) _applyKind();
}

void MainWindow::_applyKind()
{
    if (_wantsPanel == _panel) return;
    _panel = _wantsPanel;
    setFlags(_panel ? panelFlags : Qt::WindowFlags(Qt::Window));
    if (_panel) {
        // Not the size a tiling compositor gave the ordinary window; the delegate
        // fits the panel to the screen each time it shows it.
        const QSize panelSize(preferredWidth, preferredHeight);
        setMinimumSize(panelSize);
        setMaximumSize(panelSize);
        resize(panelSize);
    } else {
        // What QWindow takes as "no largest size".
        constexpr int unbounded = (1 << 24) - 1;
        setMaximumSize(QSize(unbounded, unbounded));
        setMinimumSize(QSize(minimumWidth, minimumHeight));
    }
}

void MainWindow::start()
{
    if (_started) return;
    _started = true;
    _app->start();
}

bool MainWindow::frameIsOnAScreen(const QRect& frame, const QList<QRect>& screens)
{
    if (!frame.isValid()) return false;
    return std::any_of(screens.begin(), screens.end(),
                       [&frame](const QRect& screen) { return screen.intersects(frame); });
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    QQuickView::keyPressEvent(event);
    if (event->isAccepted() || event->key() != Qt::Key_Escape) return;
    // What the root view shows over the tabs closes first; a screen's own dialog has
    // taken its Escape before it gets here.
    if (!_app->navigator()->openOverTabs()) {
        event->accept();
        emit dismissRequested();
    }
}

void MainWindow::_restoreFrame()
{
    const QRect saved = _settings->windowFrame();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (!frameIsOnAScreen(saved, screens)) return;
    // The panel keeps its own size: a saved one may be what a tiling compositor
    // gave the ordinary window, the whole screen.
    if (!_panel) resize(saved.size().expandedTo(minimumSize()));
    setFramePosition(saved.topLeft());
}

void MainWindow::_saveFrame()
{
    _saveTimer.stop();
    _frameSaved = true;
    _settings->setWindowFrame(QRect(framePosition(), size()));
}
