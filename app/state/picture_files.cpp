#include "state/picture_files.h"

#include "picture/picture_bytes.h"
#include "records/failure.h"
#include "util/cache_folder.h"
#include "util/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// Whether `path` is a plain file holding exactly `bytes`; if so it is marked as
// just used. Opened without following a link: a link planted under the name is
// never read or touched, and is replaced by the write that follows.
bool reuse(const QString& path, const QByteArray& bytes)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size != bytes.size() || file.readAll() != bytes)
        return false;
    // A reuse is a use: it moves the file to the front of what trimming keeps.
    ::futimens(descriptor, nullptr);
    return true;
}

// The picture files of the folder, newest use first.
QFileInfoList pictureFiles(const QString& folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("quib-*")}, QDir::Files, QDir::Time);
}
} // namespace

QString PictureFiles::store(qint64 id, const QByteArray& bytes) const
{
    const std::optional<PictureType> type = PictureBytes::typeOf(bytes);
    if (!type) throw Failure(QStringLiteral("not a picture"));
    if (!QDir().mkpath(_folder)) throw Failure(QStringLiteral("cannot make ") + _folder);
    const QString path = QDir(_folder).absoluteFilePath(fileName(id, type->extension));
    if (!reuse(path, bytes)) {
        // Another program may be reading the file this moment: it sees the old
        // bytes or the new ones, never half of them.
        if (const QString error = FileReplace::write(path, bytes); !error.isEmpty())
            throw Failure(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + error);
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
