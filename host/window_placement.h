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

// Where the drop-down window goes when the tray tells nothing about the icon: the
// pointer is on the icon at the moment of the click, so it stands in for it. Below
// the pointer when it is in the upper half of its screen (a panel at the top, or a
// side panel's upper part), above it in the lower half (a panel at the bottom);
// centred on it across. `visible` is the screen less its panels, `screen` the whole
// screen the pointer is on. Unlike under a known icon, the window is kept wholly
// inside the visible area where it fits, and with its top edge inside where it
// does not (and its left edge), so its tabs stay reachable. Gives none
// without a visible area or screen.
std::optional<QPoint> positionAtPointer(const QPoint& pointer, const QRect& visible,
                                        const QRect& screen, const QSize& window);
