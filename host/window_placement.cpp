#include "window_placement.h"

#include <QtMath>
#include <algorithm>

std::optional<QPoint> positionUnderStatusItem(const QRect& icon, const QRect& visible,
                                              const QSize& window)
{
    if (!icon.isValid() || !visible.isValid()) return std::nullopt;
    const int w = window.width();
    const int h = window.height();

    // Right and bottom are exclusive edges here (x + width), unlike QRect::right().
    const qreal centreX = icon.x() + icon.width() / 2.0;
    int x = qRound(centreX - w / 2.0);
    x = std::max(x, visible.x());
    // Applied last, so a window wider than the area ends flush with its right edge.
    x = std::min(x, visible.x() + visible.width() - w);

    int y = icon.y() + icon.height() + 4;
    y = std::min(y, visible.y() + visible.height() - h);
    return QPoint(x, y);
}
