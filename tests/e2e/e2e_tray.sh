#!/usr/bin/env bash
# The tray host: the window drops down under the status icon, a plain click on
# the icon hides it and the next one brings it back under the icon; a right click
# opens the menu "Open QUIB" / "Quit QUIB" without touching the window, and a
# plain click afterwards toggles the window again. The tray ended, the window is
# up and reachable; the tray started again (a panel restart), the icon is back in
# it and a click toggles the window under it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_service
start_tray
[ -n "${TRAY_PID:-}" ] || e2e_skip "no trayer: the tray host cannot be exercised"
# The tray takes its selection a moment after its window exists.
sleep 1
start_quib

SCREEN_WIDTH=1280

# geometry_of WINDOW PREFIX: sets PREFIX_X, PREFIX_Y, PREFIX_WIDTH, PREFIX_HEIGHT.
geometry_of() { eval "$(xdotool getwindowgeometry --shell "$1" | sed "s/^/$2_/")"; }

# The program's windows: the 22-ish px icon in the tray and the big panel.
find_windows() {
  ICON="" PANEL=""
  local w
  for w in $(xdotool search --pid "$QUIB_PID" 2>/dev/null); do
    geometry_of "$w" G
    if [ "$G_WIDTH" -ge 12 ] && [ "$G_WIDTH" -le 48 ] && [ "$G_WIDTH" -eq "$G_HEIGHT" ] \
       && [ "$G_Y" -lt 30 ]; then
      ICON="$w"
    elif [ "$G_WIDTH" -ge 360 ] && [ "$G_HEIGHT" -ge 680 ]; then
      PANEL="$w"
    fi
  done
}
visible() { xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null | grep -qx "$1"; }
# Generous bounds: under the sanitizer build on a loaded machine a show can take
# seconds; a window that never shows still fails.
wait_visible() { for _ in $(seq 1 200); do visible "$1" && return 0; sleep 0.05; done; return 1; }
wait_hidden() { for _ in $(seq 1 200); do visible "$1" || return 0; sleep 0.05; done; return 1; }
click_icon() {
  geometry_of "$ICON" I
  xdotool mousemove $((I_X + I_WIDTH / 2)) $((I_Y + I_HEIGHT / 2)) click "$1"
}

for _ in $(seq 1 300); do
  find_windows
  [ -n "$ICON" ] && [ -n "$PANEL" ] && visible "$PANEL" && break
  sleep 0.1
done
[ -n "$ICON" ] || e2e_fail "no status icon in the tray"
[ -n "$PANEL" ] || e2e_fail "quib showed no window"
wait_visible "$PANEL" || e2e_fail "the window did not drop down at launch"

# check_under_icon: top edge 4 px under the icon, centred unless the screen's
# right edge stops it.
check_under_icon() {
  geometry_of "$ICON" I
  geometry_of "$PANEL" W
  e2e_note "icon $I_X,$I_Y ${I_WIDTH}x$I_HEIGHT; window $W_X,$W_Y ${W_WIDTH}x$W_HEIGHT"
  [ "$W_Y" -eq $((I_Y + I_HEIGHT + 4)) ] || e2e_fail "window top $W_Y is not 4 px under the icon"
  local right=$((W_X + W_WIDTH)) centred=$(((I_X * 2 + I_WIDTH - W_WIDTH) / 2))
  if [ "$centred" -ge 0 ] && [ $((centred + W_WIDTH)) -le "$SCREEN_WIDTH" ]; then
    local d=$((W_X - centred)); d=${d#-}
    [ "$d" -le 1 ] || e2e_fail "window at x $W_X, not centred under the icon (x $centred)"
  elif [ "$centred" -gt 0 ]; then
    [ "$right" -eq "$SCREEN_WIDTH" ] || e2e_fail "window right edge $right, not on the screen's"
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
visible "$PANEL" && e2e_fail "a right click showed the window"
xdotool key Escape
for _ in $(seq 1 60); do visible "$menu" || break; sleep 0.05; done
sleep 0.2

# The menu is not left attached: a plain click toggles the window again.
click_icon 1
wait_visible "$PANEL" || e2e_fail "after the menu, a click did not show the window"
quib_running || e2e_fail "quib exited"

# --- the tray restarts -----------------------------------------------------------
kill "$TRAY_PID"
for _ in $(seq 1 100); do kill -0 "$TRAY_PID" 2>/dev/null || break; sleep 0.05; done
wait_visible "$PANEL" || { screenshot tray-gone; e2e_fail "the tray went away and left the window hidden"; }
quib_running || e2e_fail "quib exited when the tray went away"
screenshot tray-gone
e2e_note "the tray went away: the window is up"
OLD_ICON="$ICON"
start_tray
ICON=""
for _ in $(seq 1 200); do
  find_windows
  [ -n "$ICON" ] && visible "$ICON" && break
  sleep 0.05
done
[ -n "$ICON" ] || e2e_fail "the tray restarted without the icon"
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
