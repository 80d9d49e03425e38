#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class MainWindow;

// A compressed week of use on the real root view: card swipes by their keys (every
// other one keeps), the window hidden and shown again, the log refreshed, scrolled
// to its end and back, and item screens opened and closed, in the proportions of
// 3,000 swipes : 300 toggles : 100 refreshes : 10 full log scrolls : 300 item screens.
// `swipes` sets the length (3,000 is the week). After a warm-up (one of each step),
// resident size, open files and threads are sampled every ten swipes; at the end
// it reports the first sample, the last and the largest, and quits.
class Soak : public QObject {
    Q_OBJECT
public:
    Soak(MainWindow* window, int swipes, QObject* parent = nullptr);
    void begin();

private:
    enum class Step { Swipe, Toggle, ItemScreen, Refresh, LogScroll, Sample };
    void _tick();
    bool _run(Step step);
    bool _swipe();
    bool _toggle();
    bool _itemScreen();
    bool _refresh();
    bool _logScroll();
    void _sample();
    void _finish();

    QPointer<MainWindow> _window;
    QList<Step> _plan;
    qsizetype _next = 0;
    QTimer _ticker;
    QElapsedTimer _stepClock;
    QElapsedTimer _total;
    bool _stepStarted = false;
    int _phase = 0;
    qint64 _cardBefore = -1;
    int _swipesDone = 0;
    int _swipesMissed = 0;
    int _swipeCount = 0;
    int _frames = 0;
    QList<double> _rss, _fds, _threads;
};
