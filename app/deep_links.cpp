/*
 * Keeps the link source and the item callback given at construction. start() completes at once,
 * dispose() sets a flag, and both itemId() overloads yield no id.
 */
#include "deep_links.h"

#include "platform/platform.h"

// Stub: filled in by the deep-link work.
DeepLinks::DeepLinks(DeepLinkSource* source, OnItem onItem, QObject* parent)
    : QObject(parent), _source(source), _onItem(std::move(onItem))
{
}
QCoro::Task<void> DeepLinks::start() { co_return; }
void DeepLinks::dispose() { _disposed = true; }
std::optional<qint64> DeepLinks::itemId(const QUrl&) { return std::nullopt; }
std::optional<qint64> DeepLinks::itemId(const QUrl&, const QString&) { return std::nullopt; }
void DeepLinks::_handle(const QUrl&) {}
