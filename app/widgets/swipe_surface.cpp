#include "widgets/swipe_surface.h"

#include <QMouseEvent>

SwipeSurface::SwipeSurface(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // A card must never be taken over by an enclosing flickable mid-drag.
    setKeepMouseGrab(true);
    _clock.start();
}

QPointF SwipeSurface::velocityOf(const QList<Sample>& samples)
{
    if (samples.size() < 2) return {};
    const Sample& newest = samples.last();
    const Sample* oldest = &newest;
    for (const Sample& s : samples) {
        if (newest.time - s.time <= velocityWindowMs) {
            oldest = &s;
            break;
        }
    }
    const qint64 span = newest.time - oldest->time;
    if (span <= 0) return {};
    return (newest.position - oldest->position) * (1000.0 / double(span));
}

qint64 SwipeSurface::_timeOf(const QMouseEvent* event) const
{
    // Synthesised events may carry no timestamp; fall back to our own clock then.
    const qint64 stamp = qint64(event->timestamp());
    return stamp > 0 ? stamp : _clock.elapsed();
}

void SwipeSurface::_sample(qint64 time, QPointF position)
{
    // Timestamps may repeat (a move and a press sent together); keep the newest.
    if (!_samples.isEmpty() && _samples.last().time >= time)
        _samples.last() = Sample{_samples.last().time, position};
    else
        _samples.append(Sample{time, position});
    while (_samples.size() > 2 && time - _samples.at(1).time > velocityWindowMs)
        _samples.removeFirst();
}

void SwipeSurface::mousePressEvent(QMouseEvent* event)
{
    // Alt held: the press is not a swipe but goes to the card below, which drags
    // the item out of the program.
    if (event->modifiers() & Qt::AltModifier) {
        event->ignore();
        return;
    }
    _dragging = true;
    _samples.clear();
    _last = event->position();
    _sample(_timeOf(event), _last);
    event->accept();
    emit pressed();
}

void SwipeSurface::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging) return;
    const QPointF at = event->position();
    const QPointF delta = at - _last;
    _last = at;
    _sample(_timeOf(event), at);
    if (!delta.isNull()) emit moved(delta.x(), delta.y());
}

void SwipeSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging) return;
    _dragging = false;
    const QPointF at = event->position();
    const QPointF delta = at - _last;
    _last = at;
    _sample(_timeOf(event), at);
    if (!delta.isNull()) emit moved(delta.x(), delta.y());
    const QPointF velocity = velocityOf(_samples);
    _samples.clear();
    emit released(velocity.x(), velocity.y());
}

void SwipeSurface::mouseUngrabEvent()
{
    // Losing the pointer mid-drag (a popup, the window hiding) ends the drag where
    // it is, without speed: the card settles or flies by distance alone.
    if (!_dragging) return;
    _dragging = false;
    _samples.clear();
    emit released(0, 0);
}
