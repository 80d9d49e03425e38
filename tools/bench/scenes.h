#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class MainWindow;
class QQuickItem;

// Scripted runs of the real root view, one step per rendered frame so that the
// swap-to-swap interval is the cost of a frame. Each scene ends by reporting its
// readings (Probes::report) and quitting the application.
//   startup: first frame, first deck card's picture painted, then the log tab; idle RSS
//   logscroll: the log's grid scrolled top to bottom (every page) and back
//   drag: the top card dragged sideways and back, below the swipe threshold
//   hidden: animated cards shown, the window hidden, CPU over 10 s
//   animated: two animated log tiles shown, CPU over 10 s and the frames decoded
class Scenes : public QObject {
    Q_OBJECT
public:
    Scenes(MainWindow* window, QString scene, QObject* parent = nullptr);
    void begin();

private slots:
    void _countFrame();

private:
    void _watchAnimated();
    void _onFrame();
    void _step();
    void _finish();
    QQuickItem* _find(const char* objectName) const;
    QQuickItem* _readyCardImage() const;

    QPointer<MainWindow> _window;
    QString _scene;
    QElapsedTimer _clock;
    qint64 _lastSwapNs = -1;
    bool _measuring = false;
    // Whether the last step moved something: only the frame that shows a move is
    // timed, not the idle frames while a page of the log is on its way.
    bool _moved = false;
    bool _done = false;
    QList<double> _frames;
    // Scene state.
    int _phase = 0;
    int _wait = 0;
    int _maxLive = 0;
    int _steps = 0;
    int _framesOnScreen = 0;
    int _framesOffScreen = 0;
    QPointF _dragStart;
};
