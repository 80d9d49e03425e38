#!/usr/bin/env bash
# QUIB on GNOME Shell (Debian's, headless, Wayland) with Debian's AppIndicator
# extension, QUIB as a Wayland client, input through Mutter's remote-desktop
# interface and pictures through the Shell's screenshot service: the icon shows
# in the top bar; what a left click, a double click and a right click on it do;
# "Quit QUIB" quits; the extension switched off leaves the window reachable, and
# switched on again the icon is back. Exits 77 where GNOME Shell cannot start.
source "$(dirname "$0")/wl_lib.sh"
wl_init "$@"
for tool in gnome-shell gnome-extensions dbus-daemon; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is missing (tools/install-deps --test)"
done
EXTENSION=ubuntu-appindicators@ubuntu.com
[ -d "/usr/share/gnome-shell/extensions/$EXTENSION" ] ||
  e2e_fail "the AppIndicator extension is missing (gnome-shell-extension-appindicator)"
start_service
TRAY_PID=none
export QT_LOGGING_RULES="quib.host.debug=true"
export QT_MESSAGE_PATTERN="%{category} %{type}: %{message}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"

# --- GNOME Shell --------------------------------------------------------------------
# The Shell asks the system bus for logins, accounts and power; a machine without
# one gets a private, empty one.
if [ ! -S /run/dbus/system_bus_socket ]; then
  dbus-daemon --session --nofork --address="unix:path=$E2E_TMP/system-bus" \
    >"$E2E_TMP/system-bus.log" 2>&1 &
  E2E_PIDS+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$E2E_TMP/system-bus"
fi
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=keyfile
gsettings set org.gnome.shell disable-user-extensions false
gsettings set org.gnome.shell enabled-extensions "['$EXTENSION']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.desktop.notifications show-banners false
# The pointer is brought to its places from the top-left corner: no overview there.
gsettings set org.gnome.desktop.interface enable-hot-corners false
gnome-shell --headless --wayland --no-x11 --wayland-display=wayland-quib \
  --virtual-monitor ${SCREEN_W}x${SCREEN_H} >"$E2E_TMP/gnome-shell.log" 2>&1 &
E2E_PIDS+=($!)
SHELL_PID=$!
has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q "\"$1\""
}
for _ in $(seq 1 600); do
  has_name org.kde.StatusNotifierWatcher && [ -S "$XDG_RUNTIME_DIR/wayland-quib" ] && break
  kill -0 "$SHELL_PID" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$SHELL_PID" 2>/dev/null || [ ! -S "$XDG_RUNTIME_DIR/wayland-quib" ]; then
  e2e_skip "GNOME Shell could not start here: $(grep -v '^$' "$E2E_TMP/gnome-shell.log" | tail -n 3 | tr '\n' ' ')"
fi
has_name org.kde.StatusNotifierWatcher || e2e_fail "the AppIndicator extension did not start: $(tail -n 5 "$E2E_TMP/gnome-shell.log")"
export WAYLAND_DISPLAY=wayland-quib

coproc GINPUT { exec /usr/bin/python3 "$E2E_DIR/gnome_input.py" 2>>"$E2E_TMP/input.log"; }
E2E_PIDS+=("$GINPUT_PID")
line=""
read -r -t 30 line <&"${GINPUT[0]}" || true
[ "$line" = ready ] || e2e_skip "GNOME's remote-desktop input is not available: $(cat "$E2E_TMP/input.log")"
# g COMMAND...: one command to the Shell's input or screenshot service.
g() {
  local reply=""
  echo "$*" >&"${GINPUT[1]}"
  read -r -t 60 reply <&"${GINPUT[0]}" || e2e_fail "the Shell's input did not answer '$*'"
  [ "$reply" = ok ] || e2e_fail "gnome input '$*': $reply"
}
shot() { g shot "$E2E_TMP/$1.png"; }
# What QUIB says of its window (quib.host debug lines): shown, hidden, focused.
window_says() { grep -c "window $1" "$E2E_TMP/quib.log" || true; }
wait_says() {
  local what="$1" count="$2" i
  for ((i = 0; i < 150; i++)); do
    [ "$(window_says "$what")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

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

# on_screen NAME: waits (bounded) until the window is drawn below the top bar, as
# a screenshot NAME shows against the empty desktop (2-idle).
on_screen() {
  local start=$SECONDS
  while ((SECONDS - start < 20)); do
    shot "$1"
    [ -n "$(diff_box 2-idle "$1" 0 40 $SCREEN_W $SCREEN_H)" ] && return 0
    sleep 0.3
  done
  return 1
}

# --- the icon, and the window at launch ---------------------------------------------
# GNOME opens its overview at the start of a session; a user leaves it first.
g move 640 500
sleep 1
g key Escape
sleep 1
shot 0-bar-before
start_quib
wait_says "is up" 1 || { shot launch; e2e_fail "QUIB showed no window at launch"; }
sleep 1.5
shot 1-launch
# The icon: what QUIB added to the right half of the top bar.
read -r ix0 _ ix1 _ <<<"$(diff_box 0-bar-before 1-launch 640 4 $SCREEN_W 28)"
[ -n "${ix0:-}" ] || e2e_fail "no icon of QUIB's in the top bar"
icon_x=$(((ix0 + ix1) / 2))
e2e_note "the icon is at x $icon_x ($ix0-$ix1); the window dropped down at launch"
wait_says "has the focus" 1 || e2e_fail "the window at launch did not get the focus"
g key Escape
wait_says "is down" 1 || e2e_fail "Escape did not put the window away"
sleep 0.5
shot 2-idle

# --- a left click --------------------------------------------------------------------
ups=$(window_says "is up")
g click "$icon_x" 16
sleep 1.5
shot 3-left-click
if [ "$(window_says "is up")" -gt "$ups" ]; then
  LEFT=window
  wait_says "has the focus" 2 || e2e_fail "a left click showed the window without the focus"
  g click "$icon_x" 16
  wait_says "is down" 2 || e2e_fail "a second left click did not put the window away"
else
  menu_box="$(diff_box 2-idle 3-left-click 0 30 $SCREEN_W $SCREEN_H)"
  [ -n "$menu_box" ] || e2e_fail "a left click did nothing"
  LEFT="menu at $menu_box"
  read -r mx0 my0 mx1 my1 <<<"$menu_box"
  # Its first entry, Open QUIB.
  g click $(((mx0 + mx1) / 2)) $((my0 + 22))
  wait_says "is up" 2 || { shot open-quib; e2e_fail "Open QUIB from the menu did not show the window"; }
  wait_says "has the focus" 2 || e2e_fail "Open QUIB showed the window without the focus"
  g key Escape
  wait_says "is down" 2 || e2e_fail "Escape did not put the window away"
fi
e2e_note "a left click on the icon: $LEFT"

# --- a double click: the extension activates the item -------------------------------
sleep 1
ups=$(window_says "is up")
focus=$(window_says "has the focus")
g double "$icon_x" 16
for _ in $(seq 1 50); do [ "$(window_says "is up")" -gt "$ups" ] && break; sleep 0.1; done
[ "$(window_says "is up")" -gt "$ups" ] || { shot double; e2e_fail "a double click did not show the window"; }
for _ in $(seq 1 50); do [ "$(window_says "has the focus")" -gt "$focus" ] && break; sleep 0.1; done
[ "$(window_says "has the focus")" -gt "$focus" ] || e2e_fail "a double click showed the window without the focus"
on_screen 4-double-click || e2e_fail "after a double click the window is not on the screen"
g key Escape
sleep 0.5
downs=$(window_says "is down")
e2e_note "a double click showed the window with the focus"

# --- the extension switched off and on again -------------------------------------------
ups=$(window_says "is up")
gnome-extensions disable "$EXTENSION" || e2e_fail "the extension could not be switched off"
for _ in $(seq 1 100); do [ "$(window_says "is up")" -gt "$ups" ] && break; sleep 0.1; done
[ "$(window_says "is up")" -gt "$ups" ] || { shot off; e2e_fail "the extension went off and left the window hidden"; }
quib_running || e2e_fail "quib exited when the extension went off"
on_screen 5-extension-off || e2e_fail "the extension went off: the window is not on the screen"
e2e_note "the extension off: the window is up, an ordinary one"
gnome-extensions enable "$EXTENSION" || e2e_fail "the extension could not be switched on"
icon_back=""
for _ in $(seq 1 50); do
  sleep 0.3
  shot 6-extension-on
  icon_back="$(diff_box 0-bar-before 6-extension-on 640 4 $SCREEN_W 28)"
  [ -n "$icon_back" ] && break
done
[ -n "$icon_back" ] || e2e_fail "the extension came back on without QUIB's icon"
read -r ix0 _ ix1 _ <<<"$icon_back"
icon_x=$(((ix0 + ix1) / 2))
e2e_note "the extension on again: the icon is back at x $icon_x"

# --- a right click: the menu; Quit QUIB quits ----------------------------------------------
# Away from the window first, so the menu has a plain background to show on.
g key Escape
sleep 0.5
shot 7-before-menu
g click "$icon_x" 16 right
sleep 1
shot 8-right-click
menu_box="$(diff_box 7-before-menu 8-right-click 0 30 $SCREEN_W $SCREEN_H)"
[ -n "$menu_box" ] || e2e_fail "a right click opened no menu"
read -r mx0 my0 mx1 my1 <<<"$menu_box"
e2e_note "a right click opened the menu at $menu_box"
# Its last entry, Quit QUIB.
g click $(((mx0 + mx1) / 2)) $((my1 - 20))
for _ in $(seq 1 100); do quib_running || break; sleep 0.1; done
quib_running && { shot quit; e2e_fail "Quit QUIB from the menu did not end the program"; }
wait "$QUIB_PID" && status=0 || status=$?
[ "$status" -eq 0 ] || e2e_fail "quib ended with status $status after Quit QUIB"
echo "PASS: QUIB on GNOME Shell with the AppIndicator extension: icon, left click ($LEFT), double click, right-click menu, Quit, the extension off and on"
