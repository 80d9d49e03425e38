#!/usr/bin/env bash
# The tray host: the window drops down under the status icon, a plain click on
# the icon hides it and the next one brings it back under the icon; a right click
# opens the menu "Open QUIB" / "Quit QUIB" without touching the window, and a
# plain click afterwards toggles the window again. The tray ended, the window is
# up and reachable; the tray started again (a panel restart), the icon is back in
# it and a click toggles the window under it.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1" --tray top

start_service
# The tray takes its selection a moment after its window exists.
sleep 1
start_quib
wait_tray_windows 30
wait_visible "$PANEL" || e2e_fail "the window did not drop down at launch"

# check_under_icon: top edge 4 px under the icon, centred unless the screen's
# right edge stops it.
check_under_icon() {
  x_geometry "$ICON" I
  x_geometry "$PANEL" W
  e2e_note "icon $I_X,$I_Y ${I_WIDTH}x$I_HEIGHT; window $W_X,$W_Y ${W_WIDTH}x$W_HEIGHT"
  [ "$W_Y" -eq $((I_Y + I_HEIGHT + 4)) ] || e2e_fail "window top $W_Y is not 4 px under the icon"
  local right=$((W_X + W_WIDTH)) centred=$(((I_X * 2 + I_WIDTH - W_WIDTH) / 2))
  if [ "$centred" -ge 0 ] && [ $((centred + W_WIDTH)) -le "$SCREEN_W" ]; then
    local d=$((W_X - centred)); d=${d#-}
    [ "$d" -le 1 ] || e2e_fail "window at x $W_X, not centred under the icon (x $centred)"
  elif [ "$centred" -gt 0 ]; then
    [ "$right" -eq "$SCREEN_W" ] || e2e_fail "window right edge $right, not on the screen's"
  else
    [ "$W_X" -eq 0 ] || e2e_fail "window left edge $W_X, not on the screen's"
  fi
}
sleep 0.3
check_under_icon

# A plain click while it is up and active hides it.
click_icon 1
wait_hidden "$PANEL" || e2e_fail "a click on the icon did not hide the window"
quib_running || e2e_fail "hiding the window ended the program"

# The next one drops it down under the icon again.
click_icon 1
wait_visible "$PANEL" || e2e_fail "a click on the icon did not show the window"
sleep 0.3
screenshot tray-open
check_under_icon

# And the one after hides it again.
click_icon 1
wait_hidden "$PANEL" || e2e_fail "a second click did not hide the window"

# Right click: the menu opens, the window stays hidden.
click_icon 3
menu=""
for _ in $(seq 1 60); do
  menu="$(xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null | grep -vx "$ICON" | grep -vx "$PANEL" | head -n 1 || true)"
  [ -n "$menu" ] && break
  sleep 0.05
done
[ -n "$menu" ] || e2e_fail "a right click opened no menu"
screenshot tray-menu
x_visible "$PANEL" && e2e_fail "a right click showed the window"
xdotool key Escape
e2e_wait 3 x_hidden "$menu" || true
sleep 0.2

# The menu is not left attached: a plain click toggles the window again.
click_icon 1
wait_visible "$PANEL" || e2e_fail "after the menu, a click did not show the window"
quib_running || e2e_fail "quib exited"

# --- the tray restarts -----------------------------------------------------------
stop_tray
wait_visible "$PANEL" || { screenshot tray-gone; e2e_fail "the tray went away and left the window hidden"; }
quib_running || e2e_fail "quib exited when the tray went away"
screenshot tray-gone
e2e_note "the tray went away: the window is up"
OLD_ICON="$ICON"
start_tray || e2e_fail "the tray host showed no window after its restart"
e2e_wait 10 _icon_shown || e2e_fail "the tray restarted without the icon"
e2e_note "the icon is back (window $ICON, was $OLD_ICON)"
# The window is still up: a click hides it (two when the first only raises it).
click_icon 1
wait_hidden "$PANEL" || { click_icon 1; wait_hidden "$PANEL"; } ||
  e2e_fail "after the restart a click on the icon did not hide the window"
click_icon 1
wait_visible "$PANEL" || e2e_fail "after the restart a click on the icon did not show the window"
sleep 0.3
screenshot tray-restarted
check_under_icon
click_icon 1
wait_hidden "$PANEL" || e2e_fail "after the restart a second click did not hide the window"

stop_quib
echo "PASS: the tray icon toggles the window under it, opens its menu, and survives a tray restart"
