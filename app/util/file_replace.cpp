#include "util/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplace {

QString write(const QString& path, const QByteArray& bytes, int mode)
{
    const QFileInfo target(path);
    // Hidden, and named after the file, so a crash leaves an obvious stray and
    // never something that looks like a finished file.
    QTemporaryFile temporary(
        QDir(target.absolutePath())
            .filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    // Created exclusively under a name nobody could guess: a link planted in the
    // folder is never opened.
    if (!temporary.open()) return temporary.errorString();
    const int descriptor = int(temporary.handle());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return temporary.errorString();
    if (::fchmod(descriptor, mode_t(mode)) != 0 || ::fsync(descriptor) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // rename() replaces the name itself, whatever it is: a link there is
    // replaced, not followed.
    if (::rename(QFile::encodeName(temporary.fileName()).constData(),
                 QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    temporary.setAutoRemove(false); // its name now belongs to the finished file
    return {};
}

} // namespace FileReplace
