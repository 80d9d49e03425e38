#include "util/startup_trace.h"

#include <QEvent>
#include <QFile>
#include <QQuickWindow>
#include <QSet>
#include <atomic>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

double realtimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Process start by the kernel: starttime (field 22 of /proc/self/stat, in clock
// ticks since boot) against the uptime now. Only 10 ms fine, hence the env mark.
double kernelStartAgoMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return 0;
    const QByteArray statText = stat.readAll();
    // The command name may hold spaces; fields are counted after its closing ')'.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return 0;
    const double startTicks = fields.at(19).toDouble(); // field 22 overall
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return upSeconds * 1e3 - startTicks * 1e3 / double(sysconf(_SC_CLK_TCK));
}

struct Trace {
    QString path;
    double startRealtimeMs = 0;
    QSet<QString> seen;
    bool timeline = false;

    Trace()
    {
        path = qEnvironmentVariable("QUIB_TRACE");
        timeline = !path.isEmpty() && !qEnvironmentVariableIsEmpty("QUIB_TRACE_TIMELINE");
        bool ok = false;
        const qint64 t0 = qEnvironmentVariable("QUIB_TRACE_T0").toLongLong(&ok);
        startRealtimeMs = ok && t0 > 0 ? double(t0) / 1e6 : realtimeMs() - kernelStartAgoMs();
    }
};

Trace& trace()
{
    static Trace instance;
    return instance;
}

} // namespace

bool StartupTrace::enabled()
{
    return !trace().path.isEmpty();
}

double StartupTrace::sinceStartMs()
{
    return realtimeMs() - trace().startRealtimeMs;
}

namespace {
void append(const QString& event, double at)
{
    QFile out(trace().path);
    if (!out.open(QIODevice::Append | QIODevice::Text)) return;
    out.write(QStringLiteral("%1 %2\n").arg(event).arg(at, 0, 'f', 2).toUtf8());
}
} // namespace

void StartupTrace::mark(const QString& event)
{
    Trace& t = trace();
    if (t.path.isEmpty() || t.seen.contains(event)) return;
    t.seen.insert(event);
    append(event, sinceStartMs());
}

void StartupTrace::event(const QString& event)
{
    if (enabled()) append(event, sinceStartMs());
}

void StartupTrace::watchFrames(QQuickWindow* window)
{
    if (!window || !enabled() || qEnvironmentVariableIsEmpty("QUIB_TRACE_FRAMES")) return;
    // The time is read on the thread that swaps, the line written on the window's.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] {
            const double at = sinceStartMs();
            QMetaObject::invokeMethod(
                window, [at] { append(QStringLiteral("frame"), at); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void StartupTrace::watchShows(QQuickWindow* window)
{
    if (!window || !enabled()) return;
    // Armed on the window's thread by the show, taken by the first swap after it,
    // which with the threaded loop comes from the render thread: the time is read
    // there, the line written back on the window's thread.
    auto armed = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(window, &QWindow::visibleChanged, window, [armed](bool visible) {
        if (visible) {
            armed->store(true);
        } else {
            armed->store(false);
            append(QStringLiteral("hidden"), sinceStartMs());
        }
    });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, armed] {
            if (!armed->exchange(false)) return;
            const double at = sinceStartMs();
            QMetaObject::invokeMethod(
                window, [at] { append(QStringLiteral("shown-frame"), at); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void StartupTrace::watchWindow(QQuickWindow* window)
{
    markNextFrame(window, QStringLiteral("first-frame"));
}

void StartupTrace::markNextFrame(QQuickWindow* window, const QString& event)
{
    if (!window || !enabled() || trace().seen.contains(event)) return;
    // frameSwapped comes from the render thread with the threaded loop, queued to the
    // window's thread; several may be queued before the first is handled. The
    // watcher is the connection's context: once it is gone, Qt drops the calls still
    // queued for it, and until then mark() ignores the repeats.
    auto* watcher = new QObject(window);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, watcher,
        [watcher, event] {
            StartupTrace::mark(event);
            watcher->deleteLater();
        },
        Qt::QueuedConnection);
}

namespace {
// What the window's thread sees of a show: the window's own events.
class TimelineFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        static constexpr std::pair<QEvent::Type, const char*> named[] = {
            {QEvent::Show, "tl-show-event"},
            {QEvent::Expose, "tl-expose"},
            {QEvent::Resize, "tl-resize"},
            {QEvent::Move, "tl-move"},
            {QEvent::UpdateRequest, "tl-update-request"},
            {QEvent::FocusIn, "tl-focus-in"},
            {QEvent::WindowActivate, "tl-activate-event"},
            {QEvent::Enter, "tl-enter"},
            {QEvent::MouseMove, "tl-mouse-move"},
            {QEvent::PlatformSurface, "tl-platform-surface"},
        };
        for (const auto& [type, name] : named)
            if (event->type() == type)
                append(QString::fromLatin1(name), StartupTrace::sinceStartMs());
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void StartupTrace::step(const QString& name)
{
    if (trace().timeline) append(QStringLiteral("tl-") + name, sinceStartMs());
}

void StartupTrace::watchTimeline(QQuickWindow* window)
{
    if (!window || !trace().timeline) return;
    window->installEventFilter(new TimelineFilter(window));
    // The frame's steps are written from the thread that draws, as they happen; each
    // line is one appending write.
    auto on = [window](auto signal, const char* name) {
        QObject::connect(
            window, signal, window, [name] { append(QString::fromLatin1(name), sinceStartMs()); },
            Qt::DirectConnection);
    };
    on(&QQuickWindow::beforeSynchronizing, "tl-sync-start");
    on(&QQuickWindow::afterSynchronizing, "tl-sync-end");
    on(&QQuickWindow::beforeRendering, "tl-render-start");
    on(&QQuickWindow::afterRendering, "tl-render-end");
    on(&QQuickWindow::beforeFrameBegin, "tl-frame-begin");
    on(&QQuickWindow::afterFrameEnd, "tl-frame-end");
    on(&QQuickWindow::frameSwapped, "tl-swapped");
    on(&QQuickWindow::afterAnimating, "tl-animated");
}
