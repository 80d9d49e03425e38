/*
 * Chooses the folder for the socket and lock from two candidates, each of which must pass
 * isPrivate(). The one-argument locate() takes the candidates from the environment and passes them
 * to the other overload. An unusable runtime folder is only logged and the search goes on to the
 * temporary folder, but a failure there ends it with `error` filled in.
 */
#include "instance_channel_folder.h"

#include "util/logging.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ChannelFolder {

// `why` is written only when the answer is false, and it is not checked for null.
bool isPrivate(const QString& path, QString* why)
{
    struct stat info {};
    // lstat: a link is judged as itself, so it cannot lend us someone else's folder.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *why = QStringLiteral("%1 cannot be read (%2)")
                   .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
        return false;
    }
    // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        *why = QStringLiteral("%1 is open to other users (mode %2)")
                   .arg(path)
                   .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

std::optional<QString> locate(const QString& runtimeDir, const QString& tempDir, QString* error)
{
    QString why;
    if (!runtimeDir.isEmpty()) {
        if (isPrivate(runtimeDir, &why)) return QDir::cleanPath(runtimeDir);
        qCWarning(lcHost).noquote() << "XDG_RUNTIME_DIR is not usable:" << why;
    }

    const QString folder = QDir(tempDir).filePath(QStringLiteral("quib-%1").arg(::geteuid()));
    // mkdir, not a check then a create: if someone else made the name first, it
    // fails and the check below refuses their folder.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1 (%2)")
                     .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return std::nullopt;
    }
    // A folder made just now passes too, since the umask can only take bits away from 0700.
    if (!isPrivate(folder, &why)) {
        *error = QStringLiteral("%1; QUIB keeps its link socket only in a folder that is yours "
                                "alone. Remove it, or set XDG_RUNTIME_DIR to a private folder.")
                     .arg(why);
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> locate(QString* error)
{
    return locate(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), error);
}

} // namespace ChannelFolder
