#include "main_window.h"

#include "host_services.h"
#include "navigator.h"
#include "quib_app.h"
#include "util/startup_trace.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSettings>

namespace {
const QString frameKey = QStringLiteral("QUIBMainWindow/frame");
// Moving or resizing fires many changes; the frame is written once it settles.
constexpr int saveDelayMs = 400;

bool hasVisibleChild(const QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [](const QQuickItem* child) { return child->isVisible(); });
}
} // namespace

MainWindow::MainWindow(HostServices* services, bool panel, QSettings* settings,
                       bool startBeforeView)
    : _panel(panel), _settings(settings)
{
    if (!_settings) {
        _ownSettings = std::make_unique<QSettings>(QStringLiteral("quib"), QStringLiteral("quib"));
        _settings = _ownSettings.get();
    }
    if (_panel) setFlags(Qt::Tool | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("QUIB"));
    setColor(Qt::black);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(QSize(minimumWidth, minimumHeight));
    resize(420, 760);
    _restoreFrame();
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

void MainWindow::start()
{
    if (_started) return;
    _started = true;
    _app->start();
}

bool MainWindow::somethingOpenOverTabs() const
{
    const QQuickItem* root = rootObject();
    if (!root) return false;
    // Sheets and dialogs are popups: they live in the window's own overlay layer
    // beside the root view.
    for (const QQuickItem* layer : contentItem()->childItems()) {
        if (layer != root && layer->isVisible() && hasVisibleChild(layer)) return true;
    }
    // Pages pushed over the tabs.
    return _app && _app->navigator() && _app->navigator()->pagesOpen();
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
    if (!somethingOpenOverTabs()) {
        event->accept();
        emit dismissRequested();
    }
}

void MainWindow::_restoreFrame()
{
    const QRect saved = _settings->value(frameKey).toRect();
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
    _settings->setValue(frameKey, QRect(framePosition(), size()));
}
