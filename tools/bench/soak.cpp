/*
 * Builds the whole list of steps up front and works through it from a 16 ms timer, so the event
 * loop runs between ticks and the window can load and draw. Each tick calls the current step's
 * method, which does one small action, notes its progress in _phase and returns false until the
 * effect shows. _tick() resets that progress for each new step and moves on when a step is done or
 * overdue. Samples gather in lists, which _finish() turns into readings before it quits.
 */
#include "soak.h"

#include "main_window.h"
#include "probes.h"
#include "records/item.h"
#include "root/navigator.h"
#include "root/quib_app.h"
#include "state/deck_controller.h"
#include "state/log_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

namespace {
constexpr int tickMs = 16;
constexpr int stepTimeoutMs = 10000;
constexpr int itemScreenMs = 300;
constexpr qreal scrollStep = 400;
constexpr int deckTab = 0;
constexpr int logTab = 3;

// Gives the first number after the field's name: a Threads: line holding 12 gives 12. An
// unreadable file or a missing field gives -1.
double statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ')[0].toDouble();
    return -1;
}

// With -1 for no card, _swipe() can wait for an empty deck to fill and still sees a change when
// the last card goes.
qint64 cardId(const MainWindow* window)
{
    const auto current = window->app()->deck()->current();
    return current ? current->id() : -1;
}
} // namespace

Soak::Soak(MainWindow* window, int swipes, QObject* parent) : QObject(parent), _window(window)
{
    _swipeCount = swipes;
    // Warm-up first: one of each step, so the first sample already holds what the
    // first use of each screen keeps for good (the log's tiles, the item screen's
    // code, picture caches); growth after it is what the week adds.
    _plan +=
        {Step::LogScroll, Step::Swipe, Step::Toggle, Step::ItemScreen, Step::Refresh, Step::Sample};
    // Thirty swipes, for instance, add three groups of toggle, item screen and sample, then one
    // refresh.
    for (int i = 1; i <= swipes; ++i) {
        _plan.append(Step::Swipe);
        if (i % 10 == 0) _plan += {Step::Toggle, Step::ItemScreen, Step::Sample};
        if (i % 30 == 0) _plan.append(Step::Refresh);
        if (i % 300 == 0) _plan.append(Step::LogScroll);
    }
    // A short run still scrolls the log once, at its end.
    if (swipes < 300) _plan.append(Step::LogScroll);
    _plan.append(Step::Sample);
    _ticker.setInterval(tickMs);
    connect(&_ticker, &QTimer::timeout, this, &Soak::_tick);
    // With a threaded render loop this signal comes from the render thread. The queued connection
    // moves the counting to this object's thread, so _frames needs no lock.
    connect(
        _window, &QQuickWindow::frameSwapped, this, [this] { ++_frames; }, Qt::QueuedConnection);
}

void Soak::begin()
{
    _total.start();
    _window->requestActivate();
    // Start-up settles first (the deck's cards, the log's first page).
    QTimer::singleShot(2000, this, [this] { _ticker.start(); });
}

void Soak::_tick()
{
    if (_next >= _plan.size()) {
        _finish();
        return;
    }
    if (!_stepStarted) {
        _stepStarted = true;
        _phase = 0;
        _stepClock.start();
    }
    bool done = _run(_plan.at(_next));
    // An overdue step counts as done, so one stall cannot hold up the run. A missed swipe leaves
    // _swipesDone as it was.
    if (!done && _stepClock.elapsed() > stepTimeoutMs) {
        if (_plan.at(_next) == Step::Swipe) ++_swipesMissed;
        qWarning("soak: a step did not finish in time; going on");
        done = true;
    }
    if (done) {
        _stepStarted = false;
        ++_next;
    }
}

bool Soak::_run(Step step)
{
    switch (step) {
    case Step::Swipe:
        return _swipe();
    case Step::Toggle:
        return _toggle();
    case Step::ItemScreen:
        return _itemScreen();
    case Step::Refresh:
        return _refresh();
    case Step::LogScroll:
        return _logScroll();
    case Step::Sample:
        _sample();
        return true;
    }
    return true;
}

bool Soak::_swipe()
{
    // The deck may be waiting for its next cards from the service.
    if (_phase == 0) {
        if (cardId(_window) < 0) return false;
        // The keys reach the deck's shortcuts only in the active window; after a
        // show, activation takes a moment.
        if (!_window->isActive() && _stepClock.elapsed() < 1000) {
            _window->requestActivate();
            return false;
        }
        // Noted before the key goes out, because a changed id is what proves the swipe. Even
        // counts send Right and odd ones Left, so a missed swipe is followed by the same key.
        _cardBefore = cardId(_window);
        QTest::keyClick(_window.data(), _swipesDone % 2 ? Qt::Key_Left : Qt::Key_Right);
        _phase = 1;
        return false;
    }
    if (cardId(_window) == _cardBefore) return false;
    ++_swipesDone;
    return true;
}

bool Soak::_toggle()
{
    if (_phase == 0) {
        _window->hide();
        _phase = 1;
        return false;
    }
    if (_phase == 1) {
        _window->show();
        _window->requestActivate();
        // Frames counted before the window was hidden must not satisfy the last check, which waits
        // for a new one.
        _frames = 0;
        _phase = 2;
        return false;
    }
    return _frames > 0;
}

bool Soak::_itemScreen()
{
    Navigator* navigator = _window->app()->navigator();
    LogController* log = _window->app()->log();
    if (_phase == 0) {
        const int rows = log->model()->rowCount();
        // An empty log has nothing to open, and the remainder below would divide by zero.
        if (rows == 0) return true;
        // The place in the plan picks the row, which spreads the visits: place 17 opens row 17 of
        // 50, or row 7 of 10.
        navigator->openItem(log, int(_next % rows));
        _phase = 1;
        return false;
    }
    if (_phase == 1) {
        if (_stepClock.elapsed() < itemScreenMs) return false;
        QTest::keyClick(_window.data(), Qt::Key_Escape);
        _phase = 2;
        return false;
    }
    return !navigator->openOverTabs();
}

bool Soak::_refresh()
{
    LogController* log = _window->app()->log();
    if (_phase == 0) {
        log->refresh();
        _phase = 1;
        return false;
    }
    // The 50 ms keep a refresh that has not yet set its loading state from passing as finished.
    return _stepClock.elapsed() > 50 && !log->loading();
}

bool Soak::_logScroll()
{
    QuibApp* app = _window->app();
    LogController* log = app->log();
    if (_phase == 0) {
        app->setTab(logTab);
        _phase = 1;
        return false;
    }
    auto* grid = _window->rootObject()->findChild<QQuickItem*>(QStringLiteral("logGrid"));
    if (!grid) return false;
    _stepClock.start(); // the scroll may take long; only a stall times out
    // Both are read afresh on each tick, since a loaded page lengthens the content. With 3000 of
    // content in a grid 680 high, bottom is 2320, reached from 2000 by a shortened step; content
    // shorter than the grid gives 0.
    const qreal y = grid->property("contentY").toReal();
    const qreal bottom =
        std::max<qreal>(0, grid->property("contentHeight").toReal() - grid->height());
    if (_phase == 1) {
        if (y < bottom) {
            grid->setProperty("contentY", std::min(bottom, y + scrollStep));
        } else if (log->hasMore()) {
            // Later ticks land here again until the page arrives, so a load under way must not be
            // asked for twice.
            if (!log->loading()) log->loadMore();
        } else {
            _phase = 2;
        }
        return false;
    }
    if (y > 0) {
        grid->setProperty("contentY", std::max<qreal>(0, y - scrollStep));
        return false;
    }
    app->setTab(deckTab);
    return true;
}

void Soak::_sample()
{
    _rss.append(double(Probes::rssKiB()));
    _fds.append(double(QDir(QStringLiteral("/proc/self/fd")).count() - 2));
    _threads.append(statusField("Threads:"));
}

void Soak::_finish()
{
    _ticker.stop();
    // Needs at least one value, which the warm-up's sample provides.
    auto report = [](const char* name, const QList<double>& values) {
        Probes::report(QStringLiteral("%1_start").arg(QLatin1String(name)), values.first());
        Probes::report(QStringLiteral("%1_end").arg(QLatin1String(name)), values.last());
        Probes::report(QStringLiteral("%1_max").arg(QLatin1String(name)),
                       *std::max_element(values.begin(), values.end()));
    };
    report("rss_kib", _rss);
    report("fds", _fds);
    report("threads", _threads);
    Probes::report(QStringLiteral("swipes"), _swipesDone);
    Probes::report(QStringLiteral("swipes_missed"), _swipesMissed);
    Probes::report(QStringLiteral("minutes"), double(_total.elapsed()) / 60000.0);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
