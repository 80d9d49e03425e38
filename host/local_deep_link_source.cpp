/*
 * Passes links on through linkArrived, or holds them in _pending while nobody is connected. A new
 * connection makes connectNotify() queue _flush(), which empties the list from the event loop.
 */
#include "local_deep_link_source.h"

#include <QMetaMethod>

LocalDeepLinkSource::LocalDeepLinkSource(std::optional<QUrl> launching, QObject* parent)
    : DeepLinkSource(parent), _launching(std::move(launching))
{
}

QCoro::Task<std::optional<QUrl>> LocalDeepLinkSource::launchingLink()
{
    co_return _launching;
}

void LocalDeepLinkSource::offer(const QUrl& link)
{
    if (!link.isValid()) return;
    // While older links still wait for their flush, a new one joins the end even if a subscriber
    // is connected, or it would overtake them.
    if (_pending.isEmpty() &&
        isSignalConnected(QMetaMethod::fromSignal(&DeepLinkSource::linkArrived))) {
        emit linkArrived(link);
        return;
    }
    _pending.append(link);
    while (_pending.size() > maxPending)
        _pending.removeFirst();
}

void LocalDeepLinkSource::connectNotify(const QMetaMethod& signal)
{
    // Deliver after connect() has returned, so the subscriber is fully in place.
    if (signal == QMetaMethod::fromSignal(&DeepLinkSource::linkArrived) && !_pending.isEmpty())
        QMetaObject::invokeMethod(this, &LocalDeepLinkSource::_flush, Qt::QueuedConnection);
}

void LocalDeepLinkSource::_flush()
{
    const QMetaMethod arrived = QMetaMethod::fromSignal(&DeepLinkSource::linkArrived);
    // Checked again for each link, as a slot may disconnect during delivery.
    while (!_pending.isEmpty() && isSignalConnected(arrived))
        emit linkArrived(_pending.takeFirst());
}
