#include "actions.h"

#include "navigator.h"
#include "platform/platform.h"
#include "records/web_address.h"
#include "service_config.h"
#include "state/stash_store.h"
#include "util/async.h"
#include "util/logging.h"

#include <QUrl>

void ItemActions::setStash(StashStore* stash)
{
    if (_stash == stash) return;
    _stash = stash;
    emit stashChanged();
}

QCoro::QmlTask ItemActions::copyMarkdown(const Item& item, bool stash)
{
    return Async::toQml(copyMarkdownTask(item, stash), lcState, "copying the Markdown");
}

QCoro::QmlTask ItemActions::copyUrl(const Item& item)
{
    return Async::toQml(copyUrlTask(item), lcState, "copying the URL");
}

QCoro::QmlTask ItemActions::shareItem(const Item& item)
{
    return Async::toQml(shareTask(item), lcState, "sharing");
}

QCoro::QmlTask ItemActions::openInBrowser(const Item& item)
{
    return Async::toQml(openTask(item), lcState, "opening the page");
}

QCoro::QmlTask ItemActions::stashItem(const Item& item)
{
    return Async::toQml(stashTask(item), lcState, "stashing");
}

QCoro::QmlTask ItemActions::dropItem(const Item& item)
{
    return Async::toQml(dropTask(item), lcState, "dropping");
}

QCoro::Task<void> ItemActions::copyMarkdownTask(Item item, bool stash)
{
    QPointer<ItemActions> self(this);
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    if (!clipboard) co_return;
    // A refused write throws and ends the action here: no haptic, no record, no message.
    co_await clipboard->setText(item.markdown());
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
    if (!self) co_return;
    if (stash) {
        QPointer<StashStore> store = self->_stash;
        if (!store) co_return;
        co_await store->add(item);
        if (!self) co_return;
    }
    emit self->message(Navigator::itemMessage(QStringLiteral("COPIED"), item), false);
}

QCoro::Task<void> ItemActions::copyUrlTask(Item item)
{
    QPointer<ItemActions> self(this);
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    if (!clipboard) co_return;
    co_await clipboard->setText(item.pageUrl());
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
    if (!self) co_return;
    emit self->message(Navigator::itemMessage(QStringLiteral("URL COPIED"), item), false);
}

QCoro::Task<void> ItemActions::shareTask(Item item)
{
    QPointer<ShareService> share = Platform::share();
    if (!share) co_return;
    // Only the page URL travels; the Markdown snippet is never shared.
    co_await share->share(item.pageUrl(), QStringLiteral("QUIB #") + item.idText());
}

QCoro::Task<bool> ItemActions::openTask(Item item)
{
    QPointer<UrlOpener> opener = Platform::urlOpener();
    // The page address comes from a reply anyone can post to, and the desktop's
    // opener starts programs for file: and other schemes: only the service's own
    // web pages go there.
    const QUrl url = WebAddress::parse(item.pageUrl());
    if (!opener || !WebAddress::isServicePage(url, ServiceConfig::current().host()))
        co_return false;
    co_return co_await opener->open(url);
}

QCoro::Task<bool> ItemActions::stashTask(Item item)
{
    QPointer<ItemActions> self(this);
    QPointer<StashStore> store = _stash;
    if (!store) co_return false;
    co_await store->add(item);
    if (self) emit self->message(Navigator::itemMessage(QStringLiteral("STASHED"), item), false);
    co_return true;
}

QCoro::Task<bool> ItemActions::dropTask(Item item)
{
    QPointer<ItemActions> self(this);
    QPointer<StashStore> store = _stash;
    if (!store) co_return false;
    co_await store->remove(item);
    if (self) emit self->message(Navigator::itemMessage(QStringLiteral("DROPPED"), item), false);
    // The caller learns of the drop even when the message was skipped.
    co_return true;
}
