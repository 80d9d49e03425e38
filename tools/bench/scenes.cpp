/*
 * Plays one named scene in the window and reports its figures. In the frame-driven scenes each
 * swap reaches _onFrame, which times the gap since the last swap and calls _step; that makes the
 * next change according to _phase and asks for another frame, which keeps the loop going. Timers
 * cover what no frame announces: a picture becoming ready, settling, and the time spent hidden.
 * The animated scene runs on timers alone. begin() has to come first, as it starts the clock and
 * makes the connections. A scene ends by quitting the application.
 */
#include "scenes.h"

#include "main_window.h"
#include "probes.h"
#include "root/quib_app.h"
#include "state/log_controller.h"
#include "util/startup_trace.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int logTab = 3;
constexpr qreal scrollStep = 400;
constexpr int dragSteps = 160;
constexpr qreal dragReach = 80; // px to the side, well short of a swipe
constexpr int sceneTimeoutMs = 120000;
constexpr int idleSettleMs = 1500;
constexpr int animateMs = 2000;
constexpr int hiddenMs = 10000;
constexpr int shownMs = 10000;
// The drag starts once start-up has settled (the other tabs built, the log's first
// page in): it measures dragging, not the tail of start-up.
constexpr int dragSettleMs = 1000;

// Walks the visual tree depth first, each parent before its children. The starting item itself is
// not added.
void collect(QQuickItem* item, QList<QQuickItem*>* out)
{
    for (QQuickItem* child : item->childItems()) {
        out->append(child);
        collect(child, out);
    }
}
} // namespace

Scenes::Scenes(MainWindow* window, QString scene, QObject* parent)
    : QObject(parent), _window(window), _scene(std::move(scene))
{
}

void Scenes::begin()
{
    _clock.start();
    // Queued, so that _step changes items and asks for the next frame from the event loop, not
    // from inside the render that emitted the signal.
    connect(_window, &QQuickWindow::frameSwapped, this, &Scenes::_onFrame, Qt::QueuedConnection);
    // A scene whose condition never comes true ends here after 120 s, with exit code 2 in place of
    // the normal 0.
    QTimer::singleShot(sceneTimeoutMs, this, [] {
        qWarning("bench: scene timed out");
        QCoreApplication::exit(2);
    });
    if (_scene == QLatin1String("logscroll")) _window->app()->setTab(logTab);
    if (_scene == QLatin1String("animated")) {
        _window->app()->setTab(logTab);
        _watchAnimated();
    }
    if (_scene == QLatin1String("startup") || _scene == QLatin1String("hidden")) {
        // Pictures arrive between frames; look for the card now and then so that its
        // first painted frame is the next swap.
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        // Acts only in phase 1, which the first swapped frame sets, so a card that is ready early
        // cannot overtake the first-frame report. The requested update then brings the swap in
        // which _step finds phase 2.
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (_phase == 1 && _readyCardImage()) {
                poll->stop();
                _phase = 2;
                _window->update();
            }
        });
        poll->start();
    }
}

QQuickItem* Scenes::_find(const char* objectName) const
{
    return _window->rootObject()->findChild<QQuickItem*>(QLatin1String(objectName));
}

QQuickItem* Scenes::_readyCardImage() const
{
    QQuickItem* deck = _find("swipeDeck");
    if (!deck) return nullptr;
    QList<QQuickItem*> items;
    collect(deck, &items);
    for (QQuickItem* item : items)
        if (qstrcmp(item->metaObject()->className(), "ItemImage") == 0 && item->isVisible() &&
            item->property("status").toInt() == 1)
            return item;
    return nullptr;
}

void Scenes::_watchAnimated()
{
    // The log of a service holding one animated GIF and one animated WebP: once
    // both tiles play, a second to settle, then 10 s of CPU and every frame any
    // picture item decodes, on screen or not.
    auto* poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        QQuickItem* grid = _find("logGrid");
        if (!grid) return;
        QList<QQuickItem*> items;
        collect(grid, &items);
        QList<QQuickItem*> playing;
        for (QQuickItem* item : items)
            if (qstrcmp(item->metaObject()->className(), "ItemImage") == 0 &&
                item->property("playing").toBool())
                playing.append(item);
        // Keeps polling until two pictures play at once; the scene timeout is the only other way
        // out.
        if (playing.size() < 2) return;
        poll->stop();
        Probes::report(QStringLiteral("tile_width"), playing.first()->width());
        QTimer::singleShot(idleSettleMs, this, [this] {
            QList<QQuickItem*> all;
            collect(_window->rootObject(), &all);
            for (QQuickItem* item : all) {
                if (qstrcmp(item->metaObject()->className(), "ItemImage") != 0) continue;
                // Connected by name, because the items are known here only as QQuickItem. Items
                // created after this moment are not counted.
                connect(item, SIGNAL(frameChanged()), this, SLOT(_countFrame()));
            }
            const double before = Probes::cpuMs();
            // On the heap, because the count outlives this lambda. The counter object is the
            // connection's context: deleting it first cuts the connection, and only then may the
            // number it writes to be freed.
            auto* swaps = new int(0);
            auto* counter = new QObject(this);
            connect(_window, &QQuickWindow::frameSwapped, counter, [swaps] { ++*swaps; });
            QTimer::singleShot(shownMs, this, [this, before, swaps, counter] {
                Probes::report(QStringLiteral("shown_cpu_ms"), Probes::cpuMs() - before);
                Probes::report(QStringLiteral("frames_drawn"), *swaps);
                delete counter;
                delete swaps;
                Probes::report(QStringLiteral("frames_on_screen"), _framesOnScreen);
                Probes::report(QStringLiteral("frames_off_screen"), _framesOffScreen);
                QCoreApplication::quit();
            });
        });
    });
    poll->start();
}

void Scenes::_countFrame()
{
    auto* item = qobject_cast<QQuickItem*>(sender());
    if (!item) return;
    // Compared in window coordinates: in a window 700 px high, a tile whose top is at y = 900
    // counts as off screen even though it is visible as an item.
    const QRectF onScene = item->mapRectToScene(item->boundingRect());
    const bool shown = item->isVisible() && _window->isVisible() &&
                       onScene.intersects(QRectF(QPointF(0, 0), _window->size()));
    ++(shown ? _framesOnScreen : _framesOffScreen);
}

void Scenes::_onFrame()
{
    // Frames keep coming until the quit is handled; a finished scene reports once.
    if (_done) return;
    const qint64 now = _clock.nsecsElapsed();
    // A gap counts only when the step before it moved something, so frames spent waiting for a
    // page stay out of the figures. _moved is cleared before _step, which sets it again for the
    // next gap.
    if (_measuring && _moved && _lastSwapNs >= 0) _frames.append(double(now - _lastSwapNs) / 1e6);
    _moved = false;
    _lastSwapNs = now;
    _step();
}

void Scenes::_step()
{
    // Phase 0 reports the first frame, 1 waits for the poll in begin(), 2 reports the card and
    // opens the log, 3 waits for live cells, and 4 leaves the rest to the timer.
    if (_scene == QLatin1String("startup")) {
        if (_phase == 0) {
            StartupTrace::mark(QStringLiteral("first-frame"));
            Probes::report(QStringLiteral("first_frame_ms"), StartupTrace::sinceStartMs());
            _phase = 1;
        } else if (_phase == 2) {
            StartupTrace::mark(QStringLiteral("first-card-image"));
            Probes::report(QStringLiteral("first_card_ms"), StartupTrace::sinceStartMs());
            _window->app()->setTab(logTab);
            _phase = 3;
        } else if (_phase == 3) {
            QQuickItem* grid = _find("logGrid");
            if (grid && grid->property("liveCells").toInt() > 0) {
                _phase = 4;
                QTimer::singleShot(idleSettleMs, this, [] {
                    Probes::report(QStringLiteral("idle_rss_kib"), double(Probes::rssKiB()));
                    QCoreApplication::quit();
                });
            } else {
                // Without this request a window with nothing to redraw would swap no more frames,
                // and the check would not be repeated.
                _window->update();
            }
        }
        return;
    }
    // Phase 0 waits for the first rows, 1 scrolls down and loads pages, 2 scrolls back to the top,
    // and 3 settles before the report.
    if (_scene == QLatin1String("logscroll")) {
        QQuickItem* grid = _find("logGrid");
        LogController* log = _window->app()->log();
        const int live = grid ? grid->property("liveCells").toInt() : 0;
        _maxLive = std::max(_maxLive, live);
        if (_phase == 0) {
            if (live > 0 && !log->loading()) {
                _phase = 1;
                _measuring = true;
            }
        } else {
            const qreal y = grid->property("contentY").toReal();
            // Worked out again at each frame, since every loaded page moves the bottom down. It is
            // 0 when the content is shorter than the grid.
            const qreal bottom =
                std::max<qreal>(0, grid->property("contentHeight").toReal() - grid->height());
            if (_phase == 1) {
                if (y < bottom) {
                    // The last step is cut short: from y = 900 with the bottom at 1000 it goes to
                    // 1000, not 1300.
                    grid->setProperty("contentY", std::min(bottom, y + scrollStep));
                    _moved = true;
                    ++_steps;
                } else if (log->hasMore()) {
                    // One request at a time; the frames asked for below keep checking until the
                    // new rows lower the bottom.
                    if (!log->loading()) log->loadMore();
                } else {
                    _phase = 2;
                    Probes::report(QStringLiteral("log_rows"), log->model()->rowCount());
                }
            } else if (y > 0) {
                grid->setProperty("contentY", std::max<qreal>(0, y - scrollStep));
                _moved = true;
            } else if (_phase == 2) {
                // Read after the same settling time the idle readings give: what the
                // program keeps once the user stops, not the burst of the scroll.
                _phase = 3;
                QTimer::singleShot(idleSettleMs, this, [this] {
                    Probes::report(QStringLiteral("scroll_rss_kib"), double(Probes::rssKiB()));
                    Probes::report(QStringLiteral("live_cells_max"), _maxLive);
                    _finish();
                });
                return;
            } else {
                return;
            }
        }
        _window->update();
        return;
    }
    if (_scene == QLatin1String("drag")) {
        if (_phase == 0) {
            QQuickItem* card = _clock.elapsed() >= dragSettleMs ? _readyCardImage() : nullptr;
            if (card) {
                _dragStart = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
                QTest::mousePress(_window, Qt::LeftButton, {}, _dragStart.toPoint());
                _phase = 1;
                _measuring = true;
            }
        } else if (_steps < dragSteps) {
            // A triangle wave: out to the side and back, twice over per 80 frames.
            const int t = _steps % 40;
            // dx climbs 4 px a frame: t = 10 gives 40, t = 20 the full 80, t = 30 is back at 40.
            // The slight downward part peaks at 10 px.
            const qreal dx = (t < 20 ? t : 40 - t) * dragReach / 20;
            QTest::mouseMove(_window, (_dragStart + QPointF(dx, dx / 8)).toPoint());
            _moved = true;
            ++_steps;
        } else {
            // Let go where the press began, so the card ends with no net movement.
            QTest::mouseRelease(_window, Qt::LeftButton, {}, _dragStart.toPoint());
            _finish();
            return;
        }
        _window->update();
        return;
    }
    if (_scene == QLatin1String("hidden") && _phase == 2) {
        // Set at once, so that later swaps do not start the scene again.
        _phase = 3;
        QQuickItem* card = _readyCardImage();
        Probes::report(QStringLiteral("card_frames"), card->property("frameCount").toInt());
        QTimer::singleShot(animateMs, this, [this] {
            _window->hide();
            // Read after hide(), so the cost of hiding stays out of the 10 s.
            const double before = Probes::cpuMs();
            QTimer::singleShot(hiddenMs, this, [before] {
                Probes::report(QStringLiteral("hidden_cpu_ms"), Probes::cpuMs() - before);
                QCoreApplication::quit();
            });
        });
    } else if (_scene == QLatin1String("hidden") && _phase == 0) {
        _phase = 1;
    }
}

void Scenes::_finish()
{
    // Set before the deferred quit, so that swaps still on their way are ignored.
    _done = true;
    _measuring = false;
    Probes::reportAll(QStringLiteral("frame_ms"), _frames);
    if (!_frames.isEmpty()) {
        // This run's own p99, so a budget can hold in every run, not only over all.
        QList<double> sorted = _frames;
        std::sort(sorted.begin(), sorted.end());
        // With 160 frames the index is qRound(0.99 * 159) = 157, the third largest time.
        Probes::report(QStringLiteral("frame_p99_ms"),
                       sorted.at(std::min<qsizetype>(sorted.size() - 1,
                                                     qRound(0.99 * double(sorted.size() - 1)))));
    }
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
