#!/usr/bin/env bash
# The tray that comes and goes, with a real panel (waybar under headless sway):
# QUIB started before any panel is an ordinary window; once waybar is up its icon
# is in the bar and a click toggles the window, now the drop-down panel; waybar
# ended (a crash, or the first half of a restart), the window is up and reachable
# as an ordinary window; waybar started again, the icon is back and a click
# toggles the window again.
source "$(dirname "$0")/wl_session.sh"
wl_session "$1"
start_service

# toggle_to STATE: clicks the icon until the window is STATE (hidden or focused),
# at most twice: a window that is up but not focused is raised by the first click.
toggle_to() {
  local i
  for i in 1 2; do
    input click "$icon_x" 15
    wait_view "$QUIB_PID" "$1" 10 && return 0
  done
  return 1
}

# --- no panel yet: an ordinary window ---------------------------------------------
start_quib
wait_view "$QUIB_PID" focused 40 || e2e_fail "no panel: no focused window"
[ "$VIEW_TYPE" = con ] || e2e_fail "no panel: the window is $VIEW_TYPE, not an ordinary tiled one"
screenshot follow-1-no-panel
e2e_note "no panel: an ordinary window (${VIEW_W}x${VIEW_H})"

# --- the panel comes up: the icon goes in ------------------------------------------
input move 1200 600
start_waybar
icon_x="$(bar_icon_x 20)"
[ -n "$icon_x" ] || { screenshot follow-no-icon; e2e_fail "the panel came up, but no icon in it"; }
quib_running || e2e_fail "quib exited when the panel came up"
toggle_to hidden || e2e_fail "the panel came up: a click on the icon did not hide the window"
toggle_to focused || e2e_fail "the panel came up: a click on the icon did not show the window"
[ "$VIEW_TYPE" = floating_con ] && [ "$VIEW_W" = 420 ] && [ "$VIEW_H" -ge 680 ] && [ "$VIEW_H" -le 760 ] ||
  e2e_fail "the panel came up: the window is $VIEW_TYPE ${VIEW_W}x${VIEW_H}, not the floating panel"
screenshot follow-2-panel-up
toggle_to hidden || e2e_fail "the panel came up: a second click did not hide the window"
e2e_note "the panel came up: icon at x $icon_x, the window toggles as the drop-down panel"

# --- the panel goes away: the window is reachable ----------------------------------
stop_waybar
wait_view "$QUIB_PID" shown 20 || { screenshot follow-gone; e2e_fail "the panel went away and left the window hidden"; }
[ "$VIEW_TYPE" = con ] || e2e_fail "the panel went away: the window is $VIEW_TYPE, not an ordinary one"
quib_running || e2e_fail "quib exited when the panel went away"
screenshot follow-3-panel-gone
e2e_note "the panel went away: the window is up as an ordinary window"

# --- the panel is back (a restart): the icon is back, a click toggles ---------------
input move 1200 600
start_waybar
icon_x="$(bar_icon_x 20)"
[ -n "$icon_x" ] || { screenshot follow-no-icon-again; e2e_fail "the panel restarted without the icon"; }
toggle_to hidden || e2e_fail "after the restart a click on the icon did not hide the window"
toggle_to focused || e2e_fail "after the restart a click on the icon did not show the window"
[ "$VIEW_TYPE" = floating_con ] || e2e_fail "after the restart the window is $VIEW_TYPE, not the panel"
screenshot follow-4-panel-back
toggle_to hidden || e2e_fail "after the restart a second click did not hide the window"
e2e_note "the panel restarted: icon at x $icon_x again, a click toggles the window"

quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: QUIB follows the panel: none, up, gone, back"
