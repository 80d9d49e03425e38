/*
 * Keeps one process-wide table of the platform's services and gives the clipboard its default
 * behaviour. Registering overwrites a slot and the getters read it back, so the last registration
 * wins. The default clipboard reads go through contents(), which a subclass overrides to supply
 * data.
 */
#include "platform/platform.h"

#include <QMimeData>
#include <stdexcept>

namespace {
// Each QPointer turns null when its service is destroyed, so a getter then returns nullptr, as for
// a service never registered.
struct Registry {
    QPointer<DeepLinkSource> deepLinks;
    QPointer<FileSelector> fileSelector;
    QPointer<ShareService> share;
    QPointer<Settings> settings;
    QPointer<ImageNetwork> imageNetwork;
    QPointer<UrlOpener> urlOpener;
    QPointer<ClipboardService> clipboard;
    QPointer<Haptics> haptics;
};
Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

DeepLinkSource* Platform::deepLinks() { return registry().deepLinks; }
FileSelector* Platform::fileSelector() { return registry().fileSelector; }
ShareService* Platform::share() { return registry().share; }
Settings* Platform::settings() { return registry().settings; }
ImageNetwork* Platform::imageNetwork() { return registry().imageNetwork; }
UrlOpener* Platform::urlOpener() { return registry().urlOpener; }
ClipboardService* Platform::clipboard() { return registry().clipboard; }
Haptics* Platform::haptics() { return registry().haptics; }

void Platform::registerDeepLinks(DeepLinkSource* s) { registry().deepLinks = s; }
void Platform::registerFileSelector(FileSelector* s) { registry().fileSelector = s; }
void Platform::registerShare(ShareService* s) { registry().share = s; }
void Platform::registerSettings(Settings* s) { registry().settings = s; }
void Platform::registerImageNetwork(ImageNetwork* s) { registry().imageNetwork = s; }
void Platform::registerUrlOpener(UrlOpener* s) { registry().urlOpener = s; }
void Platform::registerClipboard(ClipboardService* s) { registry().clipboard = s; }
void Platform::registerHaptics(Haptics* s) { registry().haptics = s; }
void Platform::reset() { registry() = Registry{}; }

QCoro::Task<ClipboardRead> ClipboardService::read(QString mimeType, qint64 limit)
{
    const QMimeData* data = contents();
    ClipboardRead read;
    // A missing form gives empty bytes with tooBig false, so a caller can tell it from one over
    // the limit.
    if (!data || !data->hasFormat(mimeType)) co_return read;
    QByteArray bytes = data->data(mimeType);
    // A form of exactly `limit` bytes still passes; one byte more sets tooBig and leaves the bytes
    // empty.
    if (bytes.size() > limit)
        read.tooBig = true;
    else
        read.bytes = std::move(bytes);
    co_return read;
}

QCoro::Task<QStringList> ClipboardService::formats()
{
    const QMimeData* data = contents();
    co_return data ? data->formats() : QStringList();
}

QCoro::Task<void> ClipboardService::setMimeData(QMimeData* data)
{
    // The call takes ownership even when it refuses, so the caller must not touch or delete the
    // data afterwards.
    delete data;
    throw std::runtime_error("this clipboard only takes text");
    // Never reached, but it makes this function a coroutine: the exception is then stored in the
    // task and thrown where the caller awaits it, not at the call itself.
    co_return;
}
