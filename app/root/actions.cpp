#include "root/actions.h"

#include "api/api_exception.h"
#include "picture/picture_bytes.h"
#include "picture/picture_fetch.h"
#include "platform/platform.h"
#include "records/failure.h"
#include "records/web_address.h"
#include "root/app_scope.h"
#include "root/navigator.h"
#include "root/picture_transfer.h"
#include "state/picture_files.h"
#include "state/stash_store.h"
#include "state/user_failure.h"
#include "util/async.h"
#include "util/logging.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDrag>
#include <QPixmap>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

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

QCoro::QmlTask ItemActions::copyImage(const Item& item, bool stash)
{
    return Async::toQml(copyImageTask(item, stash), lcState, "copying the picture");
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
        co_await store->addTask(item);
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

QCoro::Task<void> ItemActions::copyImageTask(Item item, bool stash)
{
    QPointer<ItemActions> self(this);
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    // Taken now: fetching the picture may outlast the view that asked (a sheet is
    // gone with its closing animation), and the copy still counts as a use and
    // still says how it ended — through the navigator once the view is gone.
    QPointer<StashStore> store = stash ? _stash : nullptr;
    QPointer<Navigator> navigator =
        AppScope::current() ? AppScope::current()->navigator() : nullptr;
    const ServiceConfig service =
        AppScope::current() ? AppScope::current()->service() : ServiceConfig();
    auto tell = [self, navigator](const QString& text, bool error) {
        if (self)
            emit self->message(text, error);
        else if (navigator)
            navigator->showMessage(text, error);
    };
    if (!clipboard) co_return;
    QByteArray bytes;
    std::optional<PictureType> type;
    try {
        PictureFetch::Limits limits = _pictureLimits;
        limits.act = true;
        bytes = co_await PictureFetch::fetch(QUrl(item.imageUrl()), limits);
        type = PictureBytes::typeOf(bytes);
        if (!type) throw NetworkFailure(QStringLiteral("not a picture: ") + item.imageUrl());
    } catch (...) {
        // Nothing was copied, nothing stashed, and nothing of the picture kept.
        tell(userFailureText(std::current_exception(), FailureShownOn::picture, service), true);
        co_return;
    }
    // The bitmap form is made here, off the window's thread, before it is offered: made
    // on request, another program's paste would stall the window while it encodes.
    std::function<QByteArray()> encode = [bytes] { return PictureBytes::firstFramePng(bytes); };
    const QByteArray png = co_await QtConcurrent::run(std::move(encode));
    QString file;
    try {
        file = PictureFiles().store(item.id(), bytes);
    } catch (const Failure& failure) {
        // The picture itself still goes on the clipboard, only without its file.
        qCWarning(lcState).noquote() << "picture file:" << failure.text();
    }
    if (!clipboard) co_return;
    co_await clipboard->setMimeData(PictureTransfer::copyData(bytes, *type, png, file));
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
    if (store) co_await store->addTask(item);
    tell(Navigator::itemMessage(QStringLiteral("IMAGE COPIED"), item), false);
}

void ItemActions::dragOut(const Item& item, bool pictureShown, bool stash)
{
    // A drag runs its own loop until the drop; starting it from inside the pointer
    // event that asked for it would leave that event's handlers mid-delivery.
    QMetaObject::invokeMethod(
        this, [this, item, pictureShown, stash] { _drag(item, pictureShown, stash); },
        Qt::QueuedConnection);
}

void ItemActions::_drag(const Item& item, bool pictureShown, bool stash)
{
    if (_dragging || !item.isValid()) return;
    QString file;
    QImage thumbnail;
    // Why a drag went without its file, for the log.
    QString without = pictureShown ? QStringLiteral("(not in the disk cache)")
                                   : QStringLiteral("(its picture is not shown)");
    if (pictureShown) {
        // A shown picture is in the disk cache: read at once, so the drag starts
        // under the pointer without waiting for anything.
        const QByteArray bytes = PictureFetch::cached(QUrl(item.imageUrl()));
        if (PictureBytes::typeOf(bytes)) {
            try {
                file = PictureFiles().store(item.id(), bytes);
            } catch (const Failure& failure) {
                qCWarning(lcState).noquote() << "picture file:" << failure.text();
                without = QStringLiteral("(its file could not be written)");
            }
            thumbnail = PictureBytes::firstFrame(bytes, 160);
        }
    }
    // Owned by the application, not this object: the view may go during the drag.
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(PictureTransfer::dragData(item, file));
    if (!thumbnail.isNull()) {
        drag->setPixmap(QPixmap::fromImage(thumbnail));
        drag->setHotSpot(QPoint(thumbnail.width() / 2, thumbnail.height() / 2));
    }
    QPointer<ItemActions> self(this);
    // Taken now: the view may go during the drag, and a drop the target took still
    // counts as a use.
    QPointer<StashStore> store = stash ? _stash : nullptr;
    _dragging = true;
    qCDebug(lcState).noquote() << "dragging out #" + item.idText()
                               << (file.isEmpty() ? "without its file " + without : "with " + file);
    const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
    qCDebug(lcState).noquote() << "drag of #" + item.idText()
                               << (result == Qt::CopyAction ? "taken" : "not taken");
    if (self) self->_dragging = false;
    if (result == Qt::CopyAction)
        Async::detach(_afterDrop(self, store, item), lcState, "dropping out");
}

QCoro::Task<void> ItemActions::_afterDrop(QPointer<ItemActions> self, QPointer<StashStore> store,
                                          Item item)
{
    if (store) co_await store->addTask(item);
    if (self) emit self->message(Navigator::itemMessage(QStringLiteral("DRAGGED"), item), false);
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
    QPointer<ItemActions> self(this);
    QPointer<UrlOpener> opener = Platform::urlOpener();
    // The page address comes from a reply anyone can post to, and the desktop's
    // opener starts programs for file: and other schemes: only web pages go there,
    // on whatever host the service put them (COPY URL and SHARE hand out the same).
    const QUrl url = WebAddress::parse(item.pageUrl());
    bool opened = false;
    if (opener && WebAddress::isWeb(url)) {
        try {
            opened = co_await opener->open(url);
        } catch (const std::exception& failure) {
            qCWarning(lcState).noquote() << "opening" << url.toDisplayString()
                                         << "failed:" << QString::fromUtf8(failure.what());
        }
    } else {
        qCDebug(lcState).noquote() << "not opening the page address" << item.pageUrl();
    }
    // A tap that opens nothing says so.
    if (!opened && self)
        emit self->message(Navigator::itemMessage(QStringLiteral("COULD NOT OPEN"), item), true);
    co_return opened;
}

QCoro::Task<bool> ItemActions::stashTask(Item item)
{
    QPointer<ItemActions> self(this);
    QPointer<StashStore> store = _stash;
    if (!store) co_return false;
    co_await store->addTask(item);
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
