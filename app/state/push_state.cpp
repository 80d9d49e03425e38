#include "state/push_state.h"

#include "api/api_exception.h"
#include "api/quib_api.h"
#include "api/service_config.h"
#include "picture/picture_bytes.h"
#include "platform/platform.h"
#include "records/failure.h"
#include "state/user_failure.h"
#include "util/logging.h"

#include <QCoroFuture>
#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace {

// One web address and nothing else: what a user copies from a browser's address bar.
bool looksLikeWebAddress(const QString& text)
{
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s")))) return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

PushState::PushState(QObject* parent) : QObject(parent) {}

void PushState::setApi(QuibApi* api)
{
    if (_api == api) return;
    _api = api;
    emit apiChanged();
}

void PushState::_setOutcome(bool busy, std::optional<Item> pushed, bool pushedWithoutItem)
{
    const bool wasBusy = _busy;
    const bool hadPushed = hasPushed();
    const std::optional<Item> before = _pushed;
    const bool wasWithoutItem = _pushedWithoutItem;
    _busy = busy;
    _pushed = std::move(pushed);
    _pushedWithoutItem = pushedWithoutItem;
    if (wasBusy != _busy) emit busyChanged();
    if (hadPushed != hasPushed()) emit hasPushedChanged();
    if (before != _pushed) emit pushedChanged();
    if (wasWithoutItem != _pushedWithoutItem) emit pushedWithoutItemChanged();
    emit changed();
}

void PushState::setUrl(const QString& url)
{
    if (_url == url) return;
    _url = url;
    emit urlChanged();
}

QCoro::Task<void> PushState::submitUrlTask()
{
    const QString text = _url.trimmed();
    if (text.isEmpty()) co_return;
    co_await _pushUrl(text);
}

QCoro::Task<void> PushState::_pushUrl(QString url)
{
    // The field is read-only while a push runs, but return still arrives.
    if (_busy) co_return;
    QPointer<PushState> self(this);
    emit focusReleased();
    // Named before the wait: g++ 12 destroys a lambda temporary inside a co_await
    // expression twice when the awaited coroutine fails.
    Action submit = [url](QuibApi* api) { return api->submit(url); };
    co_await _run(std::move(submit));
    if (!self) co_return;
    // After a failure the text stays so that the user can correct it.
    if (self->_pushed || self->_pushedWithoutItem) self->setUrl(QString());
}

QCoro::Task<void> PushState::pickAndUploadTask()
{
    QPointer<PushState> self(this);
    QPointer<FileSelector> selector = Platform::fileSelector();
    if (!selector) co_return;
    std::optional<QString> path;
    try {
        path = co_await selector->pickImage();
    } catch (...) {
        // A picker that fails is treated like a cancel, but leaves a line: the user
        // saw nothing happen.
        qCWarning(lcState).noquote()
            << "choosing a picture failed:" << failureText(std::current_exception());
        co_return;
    }
    if (!self || !path || path->isEmpty()) co_return;
    co_await self->uploadPathTask(*path);
}

namespace {
// A read or encode that fails in a way nobody planned for ends like an unreadable
// file, but leaves a line in the log instead of vanishing.
QCoro::Task<PushFile> settled(QCoro::Task<PushFile> work)
{
    PushFile failed;
    try {
        co_return co_await std::move(work);
    } catch (const std::exception& e) {
        qCWarning(lcState) << "push: reading the picture failed:" << e.what();
    } catch (...) {
        qCWarning(lcState) << "push: reading the picture failed";
    }
    failed.status = PushFile::Status::failed;
    co_return failed;
}
} // namespace

QCoro::Task<void> PushState::uploadPathTask(QString path)
{
    QPointer<PushState> self(this);
    PushFile file = co_await settled(readPushFile(path, maxUploadBytes));
    if (!self) co_return;
    co_await self->_uploadRead(std::move(file));
}

QCoro::Task<void> PushState::_offerPath(QString path)
{
    QPointer<PushState> self(this);
    PushFile file = co_await settled(readPushFile(path, maxUploadBytes));
    if (!self) co_return;
    self->_offerRead(std::move(file));
}

QCoro::Task<void> PushState::_offerImage(QImage image)
{
    QPointer<PushState> self(this);
    PushFile file = co_await settled(encodePushPng(image, maxUploadBytes));
    if (!self) co_return;
    self->_offerRead(std::move(file));
}

void PushState::_offerRead(PushFile file)
{
    switch (file.status) {
    case PushFile::Status::failed:
        return; // an unreadable file ends the attempt quietly
    case PushFile::Status::tooBig:
        emit message(QStringLiteral("TOO BIG. 10 MB MAX"), true);
        return;
    case PushFile::Status::ok:
        break;
    }
    if (_busy) return;
    _setOffer(Offer::Picture, std::move(file.bytes), QString());
}

void PushState::_offerAddress(const QString& address)
{
    if (_busy) return;
    _setOffer(Offer::Address, QByteArray(), address);
}

void PushState::_setOffer(Offer offer, QByteArray bytes, QString address)
{
    _offer = offer;
    _offeredBytes = std::move(bytes);
    _offeredAddress = std::move(address);
    emit offerChanged();
}

QVariantList PushState::pasteKeys()
{
    QVariantList keys;
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Paste))
        keys.append(key.toString(QKeySequence::PortableText));
    return keys;
}

QUrl PushState::offeredPicture() const
{
    if (_offer != Offer::Picture) return QUrl();
    return QUrl(QStringLiteral("data:application/octet-stream;base64,") +
                QString::fromLatin1(_offeredBytes.toBase64()));
}

void PushState::cancelOffer()
{
    if (_offer == Offer::None) return;
    _setOffer(Offer::None, QByteArray(), QString());
}

QCoro::Task<void> PushState::confirmOfferTask()
{
    const Offer offer = _offer;
    QByteArray bytes = std::move(_offeredBytes);
    const QString address = _offeredAddress;
    if (offer == Offer::None) co_return;
    _setOffer(Offer::None, QByteArray(), QString());
    if (offer == Offer::Address) {
        setUrl(address);
        co_await _pushUrl(address);
        co_return;
    }
    PushFile file;
    file.status = PushFile::Status::ok;
    file.bytes = std::move(bytes);
    co_await _uploadRead(std::move(file));
}

QCoro::QmlTask PushState::confirmOffer()
{
    return confirmOfferTask();
}

QCoro::Task<void> PushState::_uploadRead(PushFile file)
{
    switch (file.status) {
    case PushFile::Status::failed:
        co_return; // an unreadable file ends the attempt quietly
    case PushFile::Status::tooBig:
        emit message(QStringLiteral("TOO BIG. 10 MB MAX"), true);
        co_return;
    case PushFile::Status::ok:
        break;
    }
    // Picking and reading happen before a push is busy; a push that started in the
    // meantime keeps the one-push-at-a-time promise.
    if (_busy) co_return;
    Action upload = [bytes = std::move(file.bytes)](QuibApi* api) { return api->upload(bytes); };
    co_await _run(std::move(upload));
}

QCoro::Task<void> PushState::_run(Action action)
{
    QPointer<PushState> self(this);
    QPointer<QuibApi> api = _api;
    const ServiceConfig service = api ? api->service() : ServiceConfig();

    _setOutcome(true, std::nullopt, false);

    QString text;
    std::exception_ptr failure;
    std::optional<Item> item;
    try {
        if (!api) throw NetworkFailure(QStringLiteral("no service client"));
        item = co_await action(api);
        if (!self) co_return;
        if (item)
            text = QStringLiteral("PUSHED  #") + item->idText();
        else
            text = QStringLiteral("PUSHED. IT IS LIVE ON ") + service.upperHost();
    } catch (...) {
        failure = std::current_exception();
        text = userFailureText(failure, FailureShownOn::push, service);
    }
    if (!self) co_return;
    if (failure)
        self->_setOutcome(false, std::nullopt, false);
    else
        self->_setOutcome(false, item, !item);
    emit self->message(text, bool(failure));
}

QCoro::QmlTask PushState::submitUrl()
{
    return submitUrlTask();
}

QCoro::QmlTask PushState::pickAndUpload()
{
    return pickAndUploadTask();
}

QCoro::QmlTask PushState::dropUrl(const QUrl& url)
{
    return dropUrlTask(url);
}

QCoro::QmlTask PushState::pasteClipboard()
{
    return pasteClipboardTask();
}

QCoro::Task<void> PushState::dropUrlTask(QUrl url)
{
    if (url.isLocalFile()) {
        co_await _offerPath(url.toLocalFile());
        co_return;
    }
    const QString text = url.toString();
    if (!looksLikeWebAddress(text)) co_return;
    _offerAddress(text);
}

QCoro::Task<void> PushState::pasteClipboardTask()
{
    QPointer<ClipboardService> clipboard = Platform::clipboard();
    if (!clipboard || _busy) co_return;
    // For the log: a paste can take a while when the clipboard's owner is slow.
    struct Finished {
        ~Finished() { qCDebug(lcState) << "paste: done"; }
    } finished;
    // Every form is read through the clipboard service, bounded and off the
    // window's thread: the clipboard's owner is another program, which may answer
    // slowly, endlessly or never.
    QPointer<PushState> self(this);
    const QStringList formats = co_await clipboard->formats();
    if (!self || !clipboard) co_return;
    // A file copied in the file manager comes as a link list, often with a
    // thumbnail image beside it: the file itself is what the user means.
    if (formats.contains(QLatin1String("text/uri-list"))) {
        const ClipboardRead read =
            co_await clipboard->read(QStringLiteral("text/uri-list"), maxPastedTextBytes);
        if (!self || !clipboard) co_return;
        for (const QByteArray& line : read.bytes.split('\n')) {
            const QByteArray link = line.trimmed();
            if (link.isEmpty() || link.startsWith('#')) continue;
            const QUrl url = QUrl::fromEncoded(link);
            if (url.isLocalFile()) {
                co_await _offerPath(url.toLocalFile());
                co_return;
            }
        }
    }
    // A picture copied from a browser or an image viewer usually comes in its own
    // format as well: sent as it is, it keeps its animation and skips a decode and a
    // PNG encode of a possibly large screenshot. Other pictures (a bitmap from an
    // older program) are decoded and sent as PNG. The forms are chosen before any is
    // read, as the clipboard may change during a read.
    // Those the service hosts are taken as they are, animated ones first.
    QStringList asTheyAre;
    for (const QString& format : PictureBytes::hostedTypes()) {
        if (formats.contains(format)) asTheyAre << format;
    }
    QStringList bitmaps;
    for (const QString& format : formats) {
        if (format.startsWith(QLatin1String("image/")) && !asTheyAre.contains(format) &&
            PictureBytes::decodable(format))
            bitmaps << format;
    }
    // An image object only, as this program's own clipboard (or a test's) holds.
    const bool qtImageOnly = asTheyAre.isEmpty() && bitmaps.isEmpty() &&
                             formats.contains(QLatin1String("application/x-qt-image"));

    // Each read is bounded: a picture far over the limit is refused, not read whole.
    for (const QString& format : std::as_const(asTheyAre)) {
        const ClipboardRead read = co_await clipboard->read(format, maxUploadBytes);
        if (!self || !clipboard) co_return;
        if (!read.tooBig && read.bytes.isEmpty()) continue;
        PushFile file;
        file.status = read.tooBig ? PushFile::Status::tooBig : PushFile::Status::ok;
        file.bytes = read.bytes;
        _offerRead(std::move(file));
        co_return;
    }
    for (const QString& format : std::as_const(bitmaps)) {
        const ClipboardRead read = co_await clipboard->read(format, maxPastedBitmapBytes);
        if (!self || !clipboard) co_return;
        if (read.tooBig) {
            _offerRead(PushFile{PushFile::Status::tooBig, QByteArray()});
            co_return;
        }
        if (read.bytes.isEmpty()) continue;
        std::function<QImage()> decode = [bytes = read.bytes] {
            return PictureBytes::decode(bytes);
        };
        const QImage image = co_await QtConcurrent::run(std::move(decode));
        if (!self) co_return;
        if (image.isNull()) {
            qCWarning(lcState).noquote() << "paste: the clipboard's" << format << "does not decode";
            continue;
        }
        co_await _offerImage(image);
        co_return;
    }
    if (qtImageOnly) {
        const QMimeData* data = clipboard ? clipboard->contents() : nullptr;
        if (data && data->hasImage())
            co_await _offerImage(qvariant_cast<QImage>(data->imageData()));
        co_return;
    }
    if (!formats.contains(QLatin1String("text/plain"))) co_return;
    const ClipboardRead read =
        co_await clipboard->read(QStringLiteral("text/plain"), maxPastedTextBytes);
    if (!self) co_return;
    const QString text = QString::fromUtf8(read.bytes).trimmed();
    const QUrl asUrl(text);
    if (asUrl.isLocalFile()) {
        co_await _offerPath(asUrl.toLocalFile());
        co_return;
    }
    if (!looksLikeWebAddress(text)) co_return;
    _offerAddress(text);
}
