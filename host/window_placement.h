#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The sizes the drop-down window may take: its full size where there is room, and
// the smallest it is ever made. Between the two, its height follows the room left.
struct WindowSizes {
    QSize preferred;
    QSize smallest;
};

// Where the drop-down window goes, and how big it is, in screen coordinates with y
// growing downwards. Both functions share one rule. The tray icon (or the pointer
// that clicked it) is the anchor: in the upper half of its screen (a panel at the
// top, or a side panel's upper part) the window opens 4 px below it, in the lower
// half 4 px above it, centred on it across. The room is the part of `visible` (the
// screen less the panels the desktop reports) on that side of the anchor, so the
// window stays clear of the panel and of the icon even where the desktop reports
// no panels. The window's height shrinks to the room's, down to its smallest; its
// width to the visible area's. Where even its smallest size does not fit the room,
// it is moved towards the panel as far as the screen allows, so its top edge and
// its tab bar at the bottom stay in view; on a screen shorter than that, its top
// edge stays on the room's top. Across, it is kept inside the visible area, its
// left edge first. `screen` is the whole screen the anchor is on; `sizes` are frame
// sizes. Gives none without an anchor rectangle, a visible area or a screen.
std::optional<QRect> placeUnderStatusItem(const QRect& icon, const QRect& visible,
                                          const QRect& screen, const WindowSizes& sizes);

// The same with the pointer at the click standing in for the icon, for trays that
// tell nothing about where the icon is: its pixel is the anchor.
std::optional<QRect> placeAtPointer(const QPoint& pointer, const QRect& visible,
                                    const QRect& screen, const WindowSizes& sizes);

// The size for a window the window system places itself (Wayland): it cannot be
// anchored, so it takes the height the output leaves, down to its smallest. Where
// the output reports no panels (`visible` is the whole output, as Qt's Wayland
// screens do) room for one ordinary panel is left.
QSize sizeForOutput(const QRect& visible, const QRect& output, const WindowSizes& sizes);
