#include "picture/picture_load.h"

#include "picture/decoded_picture.h"
#include "util/logging.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <optional>

namespace PictureLoad {

QCoro::Task<std::unique_ptr<DecodedPicture>> open(QUrl url, PictureFetch::Limits limits,
                                                  std::stop_token stop)
{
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
    std::unique_ptr<DecodedPicture> picture =
        header ? DecodedPicture::open(bytes, *header) : nullptr;
    if (!picture) throw Failure(QStringLiteral("not a picture: ") + url.toString());
    co_return picture;
}

} // namespace PictureLoad
