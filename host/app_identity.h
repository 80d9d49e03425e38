#pragma once

#include <QString>

// The one reverse-DNS name the desktop knows QUIB by: the desktop file's name, the
// icons' theme name, the metainfo id and the autostart entry's name. The build sets
// it, so the installed files and the program cannot disagree.
#ifndef QUIB_APP_ID
#error "QUIB_APP_ID is set by the build"
#endif

namespace AppIdentity {
inline QString id()
{
    return QStringLiteral(QUIB_APP_ID);
}
// The name shown for the program: tray title, tool tip, window title.
inline QString displayName()
{
    return QStringLiteral("QUIB");
}
} // namespace AppIdentity
