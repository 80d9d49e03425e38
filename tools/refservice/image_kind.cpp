/*
 * Compares the leading bytes with each format's signature; empty or unknown input gives no value.
 */
#include "image_kind.h"

std::optional<ImageKind> ImageKind::sniff(const QByteArray& bytes)
{
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return ImageKind{QStringLiteral("image/gif"), QStringLiteral("gif")};
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return ImageKind{QStringLiteral("image/png"), QStringLiteral("png")};
    if (bytes.startsWith("\xff\xd8\xff"))
        return ImageKind{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    // RIFF is a container shared with other formats, so the name at bytes 8 to 11 decides, after a
    // four-byte length.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return ImageKind{QStringLiteral("image/webp"), QStringLiteral("webp")};
    return std::nullopt;
}
