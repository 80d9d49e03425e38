#!/usr/bin/env bash
# QUIB on GNOME Shell (Debian's, headless, Wayland) with Debian's AppIndicator
# extension, QUIB as a Wayland client, input through Mutter's remote-desktop
# interface and pictures through the Shell's screenshot service: the icon shows
# in the top bar; what a left click, a double click and a right click on it do;
# "Quit QUIB" quits; the extension switched off leaves the window reachable, and
# switched on again the icon is back. Exits 77 where GNOME Shell cannot start.
source "$(dirname "$0")/wl_session.sh"
EXTENSION=ubuntu-appindicators@ubuntu.com
wl_session "$1" --gnome "$EXTENSION"
start_service
export QT_LOGGING_RULES="quib.host.debug=true"

# What QUIB says of its window (quib.host debug lines): shown, hidden, focused.
window_says() { quib_said "window $1"; }
# wait_says WHAT COUNT: until it has said WHAT COUNT times.
wait_says() { wait_grows 15 $(($2 - 1)) window_says "$1"; }

# diff_box BEFORE AFTER [X0 Y0 X1 Y1]: "x0 y0 x1 y1" of what differs between two
# screenshots inside the box (the whole picture by default); empty when nothing.
diff_box() {
  /usr/bin/python3 - "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" "${3:-0}" "${4:-0}" "${5:-99999}" "${6:-99999}" <<'PY'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
a = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
b = GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])
x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
w, h = a.get_width(), a.get_height()
x1, y1 = min(x1, w), min(y1, h)
n, stride = a.get_n_channels(), a.get_rowstride()
pa, pb = a.get_pixels(), b.get_pixels()
xs, ys = [], []
for y in range(y0, y1, 2):
    row = y * stride
    for x in range(x0, x1, 2):
        i = row + x * n
        if pa[i:i + 3] != pb[i:i + 3]:
            xs.append(x)
            ys.append(y)
if xs:
    print(min(xs), min(ys), max(xs), max(ys))
PY
}

# bar_icon BEFORE AFTER: "x0 x1" of the rightmost group of changed columns in the
# right half of the top bar: QUIB's icon. The clock in the middle ticks over a
# minute now and then between two screenshots; that change is a group of its own.
bar_icon() {
  /usr/bin/python3 - "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" "$((SCREEN_W / 2 + 60))" <<'PY'
import sys
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
a = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
b = GdkPixbuf.Pixbuf.new_from_file(sys.argv[2])
n, stride = a.get_n_channels(), a.get_rowstride()
pa, pb = a.get_pixels(), b.get_pixels()
columns = [x for x in range(int(sys.argv[3]), a.get_width())
           if any(pa[y * stride + x * n:y * stride + x * n + 3] != pb[y * stride + x * n:y * stride + x * n + 3]
                  for y in range(4, 28))]
if columns:
    x1 = x0 = columns[-1]
    for x in reversed(columns):
        if x0 - x > 16:
            break
        x0 = x
    print(x0, x1)
PY
}

# on_screen NAME: waits (bounded) until the window is drawn below the top bar, as
# a screenshot NAME shows against the empty desktop (2-idle).
on_screen() {
  local start=$SECONDS
  while ((SECONDS - start < 20)); do
    screenshot "$1"
    [ -n "$(diff_box 2-idle "$1" 0 40 $SCREEN_W $SCREEN_H)" ] && return 0
    sleep 0.3
  done
  return 1
}

# --- the icon, and the window at launch ---------------------------------------------
# GNOME opens its overview at the start of a session; a user leaves it first.
input move 640 500
sleep 1
input key Escape
sleep 1
screenshot 0-bar-before
start_quib
wait_says "is up" 1 || { screenshot launch; e2e_fail "QUIB showed no window at launch"; }
sleep 1.5
screenshot 1-launch
# The icon: what QUIB added to the right half of the top bar.
read -r ix0 ix1 <<<"$(bar_icon 0-bar-before 1-launch)"
[ -n "${ix0:-}" ] || e2e_fail "no icon of QUIB's in the top bar"
icon_x=$(((ix0 + ix1) / 2))
e2e_note "the icon is at x $icon_x ($ix0-$ix1); the window dropped down at launch"
wait_says "has the focus" 1 || e2e_fail "the window at launch did not get the focus"
input key Escape
wait_says "is down" 1 || e2e_fail "Escape did not put the window away"
sleep 0.5
screenshot 2-idle

# --- a left click --------------------------------------------------------------------
ups=$(window_says "is up")
input click "$icon_x" 16
# The extension waits out a double click before it opens the menu, and the menu's
# entries come over the bus: on a loaded machine that can take seconds.
menu_box=""
for _ in $(seq 1 20); do
  sleep 0.5
  [ "$(window_says "is up")" -gt "$ups" ] && break
  screenshot 3-left-click
  menu_box="$(diff_box 2-idle 3-left-click 0 30 $SCREEN_W $SCREEN_H)"
  [ -n "$menu_box" ] && { sleep 0.5; screenshot 3-left-click; menu_box="$(diff_box 2-idle 3-left-click 0 30 $SCREEN_W $SCREEN_H)"; break; }
done
if [ "$(window_says "is up")" -gt "$ups" ]; then
  LEFT=window
  wait_says "has the focus" 2 || e2e_fail "a left click showed the window without the focus"
  input click "$icon_x" 16
  wait_says "is down" 2 || e2e_fail "a second left click did not put the window away"
else
  [ -n "$menu_box" ] || e2e_fail "a left click did nothing"
  LEFT="menu at $menu_box"
  read -r mx0 my0 mx1 my1 <<<"$menu_box"
  # Its first entry, Open QUIB.
  input click $(((mx0 + mx1) / 2)) $((my0 + 22))
  wait_says "is up" 2 || { screenshot open-quib; e2e_fail "Open QUIB from the menu did not show the window"; }
  wait_says "has the focus" 2 || e2e_fail "Open QUIB showed the window without the focus"
  input key Escape
  wait_says "is down" 2 || e2e_fail "Escape did not put the window away"
fi
e2e_note "a left click on the icon: $LEFT"

# --- a double click: the extension activates the item -------------------------------
sleep 1
ups=$(window_says "is up")
focus=$(window_says "has the focus")
input double "$icon_x" 16
wait_grows 5 "$ups" window_says "is up" || { screenshot double; e2e_fail "a double click did not show the window"; }
wait_grows 5 "$focus" window_says "has the focus" || e2e_fail "a double click showed the window without the focus"
on_screen 4-double-click || e2e_fail "after a double click the window is not on the screen"
input key Escape
sleep 0.5
downs=$(window_says "is down")
e2e_note "a double click showed the window with the focus"

# --- the extension switched off and on again -------------------------------------------
ups=$(window_says "is up")
gnome-extensions disable "$EXTENSION" || e2e_fail "the extension could not be switched off"
wait_grows 10 "$ups" window_says "is up" || { screenshot off; e2e_fail "the extension went off and left the window hidden"; }
quib_running || e2e_fail "quib exited when the extension went off"
on_screen 5-extension-off || e2e_fail "the extension went off: the window is not on the screen"
e2e_note "the extension off: the window is up, an ordinary one"
gnome-extensions enable "$EXTENSION" || e2e_fail "the extension could not be switched on"
icon_back=""
for _ in $(seq 1 50); do
  sleep 0.3
  screenshot 6-extension-on
  icon_back="$(bar_icon 0-bar-before 6-extension-on)"
  [ -n "$icon_back" ] && break
done
[ -n "$icon_back" ] || e2e_fail "the extension came back on without QUIB's icon"
read -r ix0 ix1 <<<"$icon_back"
icon_x=$(((ix0 + ix1) / 2))
e2e_note "the extension on again: the icon is back at x $icon_x"

# --- a right click: the menu; Quit QUIB quits ----------------------------------------------
# Away from the window first, so the menu has a plain background to show on.
input key Escape
sleep 0.5
screenshot 7-before-menu
input click "$icon_x" 16 right
sleep 1
screenshot 8-right-click
menu_box="$(diff_box 7-before-menu 8-right-click 0 30 $SCREEN_W $SCREEN_H)"
[ -n "$menu_box" ] || e2e_fail "a right click opened no menu"
read -r mx0 my0 mx1 my1 <<<"$menu_box"
e2e_note "a right click opened the menu at $menu_box"
# Its last entry, Quit QUIB.
input click $(((mx0 + mx1) / 2)) $((my1 - 20))
expect_quit "Quit QUIB from the menu" 10
echo "PASS: QUIB on GNOME Shell with the AppIndicator extension: icon, left click ($LEFT), double click, right-click menu, Quit, the extension off and on"
