#include "picture/picture_load.h"

#include "picture/decoded_picture.h"
#include "util/logging.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>
#include <optional>

namespace PictureLoad {

namespace {

// The pictures opened last, newest first, within a small bound on what they hold.
// A large still picture whose file the disk cache holds keeps only its frame once
// it has one: the file is read again when another size is asked for.
struct Recent {
    QUrl url;
    QByteArray bytes;
    DecodedPicture::Header header;
    QImage frame;
    bool rereadable = false;
    qint64 weight() const { return bytes.size() + frame.sizeInBytes(); }
};
constexpr int recentCount = 24;
constexpr qint64 recentBytes = 16 * 1024 * 1024;

QList<Recent>& recent()
{
    static QList<Recent> list;
    return list;
}

// Reads a picture's file again from the disk cache; nothing once it is gone.
DecodedPicture::Reread rereadFor(const QUrl& url)
{
    return [url] { return PictureFetch::cached(url); };
}

void keep(Recent entry)
{
    if (entry.rereadable && !entry.frame.isNull() &&
        DecodedPicture::letsGoOfBytes(entry.bytes, entry.header))
        entry.bytes = QByteArray();
    QList<Recent>& list = recent();
    list.removeIf([&entry](const Recent& r) { return r.url == entry.url; });
    list.prepend(std::move(entry));
    qint64 weight = 0;
    for (qsizetype at = 0; at < list.size(); ++at) {
        weight += list.at(at).weight();
        if (at >= recentCount || weight > recentBytes) {
            list.resize(at);
            break;
        }
    }
}

} // namespace

void forgetRecent()
{
    recent().clear();
}

void shown(const QUrl& url, const QImage& frame)
{
    for (Recent& entry : recent()) {
        if (entry.url != url) continue;
        Recent updated = entry;
        updated.frame = frame;
        keep(std::move(updated));
        return;
    }
}

QCoro::Task<void> prepare(QUrl url, QSize box)
{
    const auto known = [&url] {
        const QList<Recent>& list = recent();
        return std::any_of(list.begin(), list.end(),
                           [&url](const Recent& r) { return r.url == url; });
    };
    if (known() || box.isEmpty()) co_return;
    const QByteArray bytes = PictureFetch::cached(url);
    if (bytes.isEmpty()) co_return;
    struct Prepared {
        DecodedPicture::Header header;
        QImage frame;
    };
    std::function<std::optional<Prepared>()> work = [bytes, box]() -> std::optional<Prepared> {
        const std::optional<DecodedPicture::Header> header = DecodedPicture::readHeader(bytes);
        if (!header || DecodedPicture::tooLargeToPlay(*header)) return std::nullopt;
        // Never above the picture's own size, as an item decodes it.
        const QSize size = header->size.boundedTo(header->size.scaled(box, Qt::KeepAspectRatio));
        QImage frame = DecodedPicture::decodeStill(bytes, size);
        if (frame.isNull()) return std::nullopt;
        return Prepared{*header, std::move(frame)};
    };
    const std::optional<Prepared> prepared =
        co_await QtConcurrent::run(DecodedPicture::decodingPool(), std::move(work));
    DecodedPicture::releaseScratchSoon();
    // An item may have opened it meanwhile: its entry stays.
    if (!prepared || known()) co_return;
    keep({url, bytes, prepared->header, prepared->frame, true});
}

QCoro::Task<std::unique_ptr<DecodedPicture>> open(QUrl url, PictureFetch::Limits limits,
                                                  std::stop_token stop)
{
    for (const Recent& entry : std::as_const(recent())) {
        if (entry.url != url) continue;
        std::unique_ptr<DecodedPicture> picture = DecodedPicture::open(
            entry.bytes, entry.header, entry.rereadable ? rereadFor(url) : nullptr);
        picture->seed(entry.frame);
        co_return picture;
    }
    const QByteArray bytes = co_await PictureFetch::fetch(url, limits, stop);
    qCDebug(lcImage).noquote() << url.toString() << "fetched," << bytes.size() << "bytes";
    // Finding the format and counting a GIF's frames read the whole file: off the
    // window's thread, like the decoding itself.
    std::function<std::optional<DecodedPicture::Header>()> readHeader = [bytes] {
        return DecodedPicture::readHeader(bytes);
    };
    const std::optional<DecodedPicture::Header> header =
        co_await QtConcurrent::run(DecodedPicture::decodingPool(), std::move(readHeader));
    if (stop.stop_requested()) throw PictureFetch::Cancelled();
    if (header && DecodedPicture::tooLargeToPlay(*header))
        throw Failure(QStringLiteral("animation on a canvas of %1 × %2 pixels: ")
                          .arg(header->canvas.width())
                          .arg(header->canvas.height()) +
                      url.toString());
    // The file can be read again only when the disk cache kept it under this
    // address (not when the server forbade it, nor after a redirect).
    const bool rereadable = PictureFetch::isCached(url);
    std::unique_ptr<DecodedPicture> picture =
        header ? DecodedPicture::open(bytes, *header, rereadable ? rereadFor(url) : nullptr)
               : nullptr;
    if (!picture) throw Failure(QStringLiteral("not a picture: ") + url.toString());
    keep({url, bytes, *header, QImage(), rereadable});
    co_return picture;
}

} // namespace PictureLoad
