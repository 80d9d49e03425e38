#include "util/cache_folder.h"

#include "util/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace CacheFolder {

QString path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/quib");
    const QString folder = base + QStringLiteral("/quib");
    const QString renamed = base + QStringLiteral("/QUIB");
    // One rename within the same folder: it either happens whole or not at all, and
    // never writes over a folder that is already in use.
    const QFileInfo earlier(renamed);
    if (earlier.isDir() && !earlier.isSymLink() && !QFileInfo::exists(folder)) {
        if (QDir().rename(renamed, folder))
            qCInfo(lcState).noquote()
                << "moved the picture cache from" << renamed << "to" << folder;
        else
            qCWarning(lcState).noquote()
                << "cannot move the picture cache from" << renamed << "to" << folder;
    }
    return folder;
}

} // namespace CacheFolder
