#include "actions.h"

#include "app_scope.h"
#include "records/web_address.h"
#include "platform/platform.h"
#include "service_config.h"
#include "state/stash_store.h"

#include <QMetaObject>
#include <QUrl>

namespace {
// A fire-and-forget start must not let anything escape into the event loop.
template <typename T> QCoro::Task<T> guarded(QCoro::Task<T> task, T fallback)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return fallback;
    }
}

QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

QPointer<StashStore> currentStash()
{
    AppScope* scope = AppScope::current();
    return scope ? scope->stash() : nullptr;
}
} // namespace

QCoro::QmlTask ItemActions::copyMarkdown(QObject* view, const Item& item, bool stash)
{
    return guarded(copyMarkdownTask(view, item, stash));
}

QCoro::QmlTask ItemActions::copyUrl(QObject* view, const Item& item)
{
    return guarded(copyUrlTask(view, item));
}

QCoro::QmlTask ItemActions::shareItem(const Item& item)
{
    return guarded(shareTask(item));
}

QCoro::QmlTask ItemActions::openInBrowser(const Item& item)
{
    return guarded(openTask(item), false);
}

QCoro::QmlTask ItemActions::stashItem(QObject* view, const Item& item)
{
    return guarded(stashTask(view, item), false);
}

QCoro::QmlTask ItemActions::dropItem(QObject* view, const Item& item)
{
    return guarded(dropTask(view, item), false);
}

QCoro::Task<void> ItemActions::copyMarkdownTask(QPointer<QObject> view, Item item, bool stash)
{
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    if (!clipboard) co_return;
    // A refused write throws and ends the action here: no haptic, no record, no message.
    co_await clipboard->setText(item.markdown());
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
    if (stash) {
        QPointer<StashStore> store = currentStash();
        if (!view || !store) co_return;
        co_await store->add(item);
    }
    if (!view) co_return;
    notify(itemMessage(QStringLiteral("COPIED"), item));
}

QCoro::Task<void> ItemActions::copyUrlTask(QPointer<QObject> view, Item item)
{
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    if (!clipboard) co_return;
    co_await clipboard->setText(item.pageUrl());
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
    if (!view) co_return;
    notify(itemMessage(QStringLiteral("URL COPIED"), item));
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

QCoro::Task<bool> ItemActions::stashTask(QPointer<QObject> view, Item item)
{
    QPointer<StashStore> store = currentStash();
    if (!store) co_return false;
    co_await store->add(item);
    if (view) notify(itemMessage(QStringLiteral("STASHED"), item));
    co_return true;
}

QCoro::Task<bool> ItemActions::dropTask(QPointer<QObject> view, Item item)
{
    QPointer<StashStore> store = currentStash();
    if (!store) co_return false;
    co_await store->remove(item);
    if (view) notify(itemMessage(QStringLiteral("DROPPED"), item));
    // The caller's drop callback runs even when the message was skipped.
    co_return true;
}

void ItemActions::notify(const QString& text, bool error)
{
    AppScope* scope = AppScope::current();
    notifyWith(scope ? scope->messenger() : nullptr, text, error);
}

void ItemActions::notifyWith(QObject* host, const QString& text, bool error)
{
    if (!host) return;
    QMetaObject::invokeMethod(host, "show", Q_ARG(QVariant, text), Q_ARG(QVariant, error));
}

QString ItemActions::itemMessage(const QString& word, const Item& item)
{
    return word + QStringLiteral("  #") + item.idText();
}
