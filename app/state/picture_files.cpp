#include "state/picture_files.h"

#include "records/failure.h"
#include "util/cache_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

std::optional<PictureType> pictureTypeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureType{QStringLiteral("image/gif"), QStringLiteral("gif")};
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return PictureType{QStringLiteral("image/webp"), QStringLiteral("webp")};
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureType{QStringLiteral("image/png"), QStringLiteral("png")};
    if (bytes.startsWith("\xff\xd8\xff"))
        return PictureType{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    return std::nullopt;
}

PictureFiles::PictureFiles(QString folder, int keep)
    : _folder(folder.isEmpty() ? CacheFolder::path() + QStringLiteral("/shared")
                               : std::move(folder)),
      _keep(std::max(1, keep))
{
}

QString PictureFiles::fileName(qint64 id, const QString& extension)
{
    return QStringLiteral("quib-%1.%2").arg(id).arg(extension);
}

namespace {
bool holds(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.size() != bytes.size() || !file.open(QIODevice::ReadOnly)) return false;
    return file.readAll() == bytes;
}

// The picture files of the folder, newest use first.
QFileInfoList pictureFiles(const QString& folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("quib-*")}, QDir::Files, QDir::Time);
}
} // namespace

QString PictureFiles::store(qint64 id, const QByteArray& bytes) const
{
    const std::optional<PictureType> type = pictureTypeOf(bytes);
    if (!type) throw Failure(QStringLiteral("not a picture"));
    if (!QDir().mkpath(_folder)) throw Failure(QStringLiteral("cannot make ") + _folder);
    const QString path = QDir(_folder).absoluteFilePath(fileName(id, type->extension));
    if (holds(path, bytes)) {
        // A reuse is a use: it moves the file to the front of what trimming keeps.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    } else {
        // Another program may be reading the file this moment: it sees the old
        // bytes or the new ones, never half of them.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Failure(QStringLiteral("cannot write ") + path);
    }
    // The same item under another extension is a picture that changed kind; the
    // old file would only be stale.
    for (const QFileInfo& other : pictureFiles(_folder)) {
        if (other.completeBaseName() == QFileInfo(path).completeBaseName() &&
            other.absoluteFilePath() != path)
            QFile::remove(other.absoluteFilePath());
    }
    trim();
    return path;
}

void PictureFiles::trim() const
{
    const QFileInfoList files = pictureFiles(_folder);
    for (qsizetype i = _keep; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}
