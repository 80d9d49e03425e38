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

std::optional<QPoint> positionAtPointer(const QPoint& pointer, const QRect& visible,
                                        const QRect& screen, const QSize& window)
{
    if (!visible.isValid() || !screen.isValid()) return std::nullopt;
    const int w = window.width();
    const int h = window.height();
    const int left = visible.x();
    const int right = visible.x() + visible.width(); // exclusive
    const int top = visible.y();
    const int bottom = visible.y() + visible.height(); // exclusive

    int x = pointer.x() - w / 2;
    x = std::max(std::min(x, right - w), left);

    // The same 4 px gap as under an icon, measured from the pointer's pixel.
    const bool panelBelow = pointer.y() >= screen.y() + screen.height() / 2;
    int y = panelBelow ? pointer.y() - 4 - h : pointer.y() + 1 + 4;
    y = std::max(std::min(y, bottom - h), top);
    return QPoint(x, y);
}
