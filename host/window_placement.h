#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Where the drop-down window goes under the tray icon, in screen coordinates with
// y growing downwards: its top edge 4 px below the icon, centred under it, kept
// inside the visible area left and right, and pushed up so that its bottom stays
// inside. There is no clamp at the top: a window taller than the visible area
// keeps its bottom edge on the area's bottom. Gives none without an icon rectangle
// or a visible area, and the window then stays where it is.
std::optional<QPoint> positionUnderStatusItem(const QRect& icon, const QRect& visible,
                                              const QSize& window);
