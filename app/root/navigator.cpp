#include "root/navigator.h"

#include "state/item_feed.h"
#include "util/logging.h"
#include "util/startup_trace.h"

void Navigator::setOpenOverTabs(bool open)
{
    if (_openOverTabs == open) return;
    _openOverTabs = open;
    emit openOverTabsChanged();
}

void Navigator::showMessage(const QString& text, bool error)
{
    // What the user was told, for following a session in the log.
    qCDebug(lcState).noquote() << "message:" << text << (error ? "(error)" : "");
    StartupTrace::event(error ? QStringLiteral("message-error") : QStringLiteral("message"));
    emit message(text, error);
}

void Navigator::openItem(ItemFeed* feed, int index, bool restash, bool closeOnDrop)
{
    if (!feed) return;
    // What a click or a key opened, for following a session's input in the log.
    qCDebug(lcState).noquote() << "item screen at" << index;
    emit itemRequested(feed, index, restash, closeOnDrop);
}

void Navigator::showActions(const Item& item, bool restash)
{
    if (!item.isValid()) return;
    qCDebug(lcState).noquote() << "actions of #" + item.idText();
    emit actionsRequested(item, restash);
}

void Navigator::reportDropped(const Item& item)
{
    emit dropped(item);
}

QString Navigator::itemMessage(const QString& word, const Item& item)
{
    return word + QStringLiteral("  #") + item.idText();
}
