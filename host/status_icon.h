#pragma once

#include <QIcon>

// "StatusIcon": the tray icon, a check mark cut into a rounded white badge, drawn
// here at every size a tray asks for so that it stays crisp at 1x and 2x.
QIcon statusIcon();
// One rendering, `size` logical pixels square at the given device pixel ratio.
QPixmap statusIconPixmap(int size, qreal devicePixelRatio = 1.0);
