#include "status_icon.h"

#include "app_identity.h"

QIcon builtInStatusIcon()
{
    QIcon icon;
    // 128 serves 64 px at twice the density.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/quib/icons/quib-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon statusIcon()
{
    return QIcon::fromTheme(AppIdentity::id(), builtInStatusIcon());
}
