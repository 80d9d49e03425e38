#include "window_placement.h"

#include <QtMath>
#include <algorithm>

namespace {
// Between the anchor and the window's edge.
constexpr int gap = 4;
// Room left on an output that reports no panels: as thick as the panels desktops
// ship with (GNOME's top bar, Plasma's panel, waybar).
constexpr int panelAllowance = 48;

int fitted(int room, int smallest, int preferred)
{
    return std::max(smallest, std::min(room, preferred));
}

// Right and bottom are exclusive edges here (x + width), unlike QRect::right().
// `anchorTop` and `anchorEnd` are the anchor's first row and the row after its last.
std::optional<QRect> place(qreal centreX, int anchorTop, int anchorEnd, bool panelBelow,
                           const QRect& visible, const QRect& screen, const WindowSizes& sizes)
{
    const int left = visible.x();
    const int right = visible.x() + visible.width();
    const int top = visible.y();
    const int bottom = visible.y() + visible.height();

    const int roomTop = panelBelow ? top : std::max(top, anchorEnd + gap);
    const int roomBottom = panelBelow ? std::min(bottom, anchorTop - gap) : bottom;
    const int room = std::max(0, roomBottom - roomTop);

    const int w = fitted(visible.width(), sizes.smallest.width(), sizes.preferred.width());
    const int h = fitted(room, sizes.smallest.height(), sizes.preferred.height());

    int x = qRound(centreX - w / 2.0);
    x = std::max(std::min(x, right - w), left);

    int y = panelBelow ? roomBottom - h : roomTop;
    if (h > room) {
        // Too short a room even for the smallest window: the tab bar at its bottom
        // matters more than a few pixels of panel, as long as the screen holds it.
        const int screenTop = screen.y();
        const int screenBottom = screen.y() + screen.height();
        y = h <= screen.height() ? std::clamp(y, screenTop, screenBottom - h) : roomTop;
    }
    return QRect(x, y, w, h);
}
} // namespace

std::optional<QRect> placeUnderStatusItem(const QRect& icon, const QRect& visible,
                                          const QRect& screen, const WindowSizes& sizes)
{
    if (!icon.isValid() || !visible.isValid() || !screen.isValid()) return std::nullopt;
    const qreal centreY = icon.y() + icon.height() / 2.0;
    const bool panelBelow = centreY >= screen.y() + screen.height() / 2.0;
    return place(icon.x() + icon.width() / 2.0, icon.y(), icon.y() + icon.height(), panelBelow,
                 visible, screen, sizes);
}

std::optional<QRect> placeAtPointer(const QPoint& pointer, const QRect& visible,
                                    const QRect& screen, const WindowSizes& sizes)
{
    if (!visible.isValid() || !screen.isValid()) return std::nullopt;
    const bool panelBelow = pointer.y() >= screen.y() + screen.height() / 2;
    return place(pointer.x(), pointer.y(), pointer.y() + 1, panelBelow, visible, screen, sizes);
}

QSize sizeForOutput(const QRect& visible, const QRect& output, const WindowSizes& sizes)
{
    const int room = visible == output ? visible.height() - panelAllowance : visible.height();
    return QSize(fitted(visible.width(), sizes.smallest.width(), sizes.preferred.width()),
                 fitted(room, sizes.smallest.height(), sizes.preferred.height()));
}
