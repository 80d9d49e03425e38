#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The static pointer catcher under a swipe deck. It reports raw movement deltas (both
// axes, in its own coordinates) and, on release, the pointer's velocity estimated
// from the event timestamps of its recent movement. Velocity comes from timestamps,
// not from wall time, so a burst of events delivered late still measures the speed
// the pointer really had. A press with Alt held is left to the card below.
class SwipeSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    // Movement older than this, counted back from the release, no longer counts.
    static constexpr qint64 velocityWindowMs = 100;

    explicit SwipeSurface(QQuickItem* parent = nullptr);

    struct Sample {
        qint64 time;
        QPointF position;
    };
    // Pixels per second between the oldest sample inside the window and the newest.
    static QPointF velocityOf(const QList<Sample>& samples);

signals:
    void pressed();
    void moved(qreal dx, qreal dy);
    void released(qreal vx, qreal vy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void _sample(qint64 time, QPointF position);
    qint64 _timeOf(const QMouseEvent* event) const;

    bool _dragging = false;
    QPointF _last;
    QList<Sample> _samples;
    QElapsedTimer _clock;
};
