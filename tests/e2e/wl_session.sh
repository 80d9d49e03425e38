# The Wayland session for end-to-end tests: a real compositor, headless, on a
# private session bus, with no X display (the program must use Wayland), and
# input sent the way that compositor takes it. One call starts it all; the trap of
# lib.sh ends it all:
#
#   source "$(dirname "$0")/wl_session.sh"
#   wl_session "$1" [--gnome EXTENSION]   # $1: the build directory
#   start_service                         # lib.sh
#   input click 100 200                   # the commands of wl_input.py / gnome_input.py
#
# The compositor is sway unless --gnome says GNOME Shell with that extension on.
# sway refuses to run as root: as root it runs as nobody, in a runtime folder of
# its own, and the program and the tools reach its socket by path. Input: a
# virtual pointer and keyboard (wl_input.py) on sway; Mutter's remote-desktop
# interface (gnome_input.py), which also takes screenshots, on GNOME. Either
# skips (77) where the compositor or its input cannot start here.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
SCREEN_W=1280
SCREEN_H=800

wl_session() {
  local build="$1" compositor=sway
  shift
  case "${1:-}" in
    --gnome) compositor=gnome GNOME_EXTENSION="$2" ;;
    "") ;;
    *) e2e_fail "wl_session: unknown option $1" ;;
  esac
  e2e_begin "$build"
  unset DISPLAY WAYLAND_SOCKET
  export QT_QPA_PLATFORM=wayland
  # Debug lines read "category debug: ...", so quib_warnings can leave them out.
  export QT_MESSAGE_PATTERN="%{category} %{type}: %{message}"
  e2e_need python3
  if [ "$compositor" = sway ]; then
    e2e_need sway swaymsg grim wl-copy wl-paste
    start_sway
    start_input "$E2E_DIR/wl_input.py" "$SCREEN_W" "$SCREEN_H" ||
      e2e_fail "the virtual input did not start: $(cat "$E2E_TMP/input.log")"
  else
    start_gnome_shell
    start_input "$E2E_DIR/gnome_input.py" ||
      e2e_skip "GNOME's remote-desktop input is not available: $(cat "$E2E_TMP/input.log")"
  fi
}

# start_sway: a headless sway with one SCREEN_W x SCREEN_H output. Sets
# WAYLAND_DISPLAY (a path) and SWAYSOCK.
start_sway() {
  SWAY_RUNTIME="$(mktemp -d /tmp/quib-sway.XXXXXX)"
  E2E_CLEAN_DIRS+=("$SWAY_RUNTIME")
  chmod 700 "$SWAY_RUNTIME"
  local as=()
  cat >"$SWAY_RUNTIME/config" <<EOF
xwayland disable
output HEADLESS-1 resolution ${SCREEN_W}x${SCREEN_H} scale 1 bg #202020 solid_color
default_border pixel 2
default_floating_border pixel 2
EOF
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || e2e_skip "setpriv is missing: sway refuses to run as root"
    chown -R 65534:65534 "$SWAY_RUNTIME"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  e2e_bg sway env -i PATH=/usr/bin:/bin HOME="$SWAY_RUNTIME" XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as[@]}" sway -c "$SWAY_RUNTIME/config"
  local pid=$BG_PID socket="" ipc=""
  for _ in $(seq 1 400); do
    socket="$(find "$SWAY_RUNTIME" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n 1)"
    ipc="$(find "$SWAY_RUNTIME" -maxdepth 1 -type s -name 'sway-ipc.*' 2>/dev/null | head -n 1)"
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$socket" ] || [ -z "$ipc" ]; then
    e2e_skip "the compositor could not start here: $(tail -n 3 "$E2E_TMP/sway.log" | tr '\n' ' ')"
  fi
  export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
  e2e_wait 5 swaymsg -t get_outputs >/dev/null 2>&1 ||
    e2e_skip "the compositor does not answer on its IPC socket"
}

# start_gnome_shell: GNOME Shell, headless, with GNOME_EXTENSION on and the
# desktop's distractions off (the welcome, animations, banners, the hot corner);
# waits until the extension's StatusNotifierWatcher is on the bus.
start_gnome_shell() {
  e2e_need gnome-shell gnome-extensions dbus-daemon
  [ -d "/usr/share/gnome-shell/extensions/$GNOME_EXTENSION" ] ||
    e2e_fail "the extension $GNOME_EXTENSION is missing (tools/install-deps --test)"
  # The Shell asks the system bus for logins, accounts and power; a machine without
  # one gets a private, empty one.
  if [ ! -S /run/dbus/system_bus_socket ]; then
    e2e_bg system-bus dbus-daemon --session --nofork --address="unix:path=$E2E_TMP/system-bus"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$E2E_TMP/system-bus"
  fi
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=keyfile
  gsettings set org.gnome.shell disable-user-extensions false
  gsettings set org.gnome.shell enabled-extensions "['$GNOME_EXTENSION']"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
  gsettings set org.gnome.desktop.interface enable-animations false
  # The clock keeps to the middle of the bar, well left of the icons.
  gsettings set org.gnome.desktop.interface clock-show-date false
  gsettings set org.gnome.desktop.notifications show-banners false
  # The pointer is brought to its places from the top-left corner: no overview there.
  gsettings set org.gnome.desktop.interface enable-hot-corners false
  e2e_bg gnome-shell gnome-shell --headless --wayland --no-x11 --wayland-display=wayland-quib \
    --virtual-monitor "${SCREEN_W}x${SCREEN_H}"
  local pid=$BG_PID
  for _ in $(seq 1 600); do
    bus_has_name org.kde.StatusNotifierWatcher && [ -S "$XDG_RUNTIME_DIR/wayland-quib" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null || [ ! -S "$XDG_RUNTIME_DIR/wayland-quib" ]; then
    e2e_skip "GNOME Shell could not start here: $(grep -v '^$' "$E2E_TMP/gnome-shell.log" | tail -n 3 | tr '\n' ' ')"
  fi
  bus_has_name org.kde.StatusNotifierWatcher ||
    e2e_fail "the extension did not start: $(tail -n 5 "$E2E_TMP/gnome-shell.log")"
  export WAYLAND_DISPLAY=wayland-quib
}

# bus_has_name NAME: whether NAME is owned on the session bus.
bus_has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q "\"$1\""
}

# start_input SCRIPT [ARGS...]: the input helper as a coprocess for the whole run;
# false when it does not say it is ready.
start_input() {
  coproc INPUT { exec /usr/bin/python3 "$@" 2>>"$E2E_TMP/input.log"; }
  E2E_PIDS+=("$INPUT_PID")
  local line=""
  read -r -t 30 line <&"${INPUT[0]}" || true
  [ "$line" = ready ]
}

# input COMMAND...: one command to the input helper, answered once handled.
input() {
  local reply=""
  echo "$*" >&"${INPUT[1]}"
  read -r -t 60 reply <&"${INPUT[0]}" || e2e_fail "the input helper did not answer '$*'"
  [ "$reply" = ok ] || e2e_fail "input '$*': $reply"
}

# screenshot NAME: the output to $E2E_TMP/NAME.png.
screenshot() {
  if [ -n "${GNOME_EXTENSION:-}" ]; then
    input shot "$E2E_TMP/$1.png"
  else
    grim "$E2E_TMP/$1.png" 2>/dev/null || true
  fi
}

# The Wayland clipboard, as lib.sh's clipboard checks read it.
clipboard_types() { wl-paste -l; }
clipboard_get() { wl-paste -n -t "$1"; }
clipboard_text() { wl-paste -n -t text/plain; }

# --- sway's view of the windows ---------------------------------------------------

# view_of PID: the compositor's view of that process's window, as
# "TYPE FOCUSED X Y WIDTH HEIGHT" (TYPE: con or floating_con; the window's own
# content rectangle); nothing when it has no mapped window.
view_of() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
for node in walk(json.load(sys.stdin)):
    if node.get("pid") == pid and node.get("visible", True):
        r, w = node["rect"], node["window_rect"]
        print(node["type"], "yes" if node["focused"] else "no", r["x"] + w["x"], r["y"] + w["y"],
              w["width"], w["height"])
        break
' "$1"
}

# wait_view PID STATE [SECONDS=15]: until the window is "shown", "focused" or "hidden".
# Sets VIEW_TYPE, VIEW_X, VIEW_Y, VIEW_W, VIEW_H when it is up.
wait_view() {
  local pid="$1" want="$2" seconds="${3:-15}" view i
  for ((i = 0; i < seconds * 10; i++)); do
    view="$(view_of "$pid")"
    case "$want" in
      hidden) [ -z "$view" ] && return 0 ;;
      shown) [ -n "$view" ] && break ;;
      focused) [ -n "$view" ] && [ "$(cut -d' ' -f2 <<<"$view")" = yes ] && break ;;
    esac
    sleep 0.1
  done
  [ "$want" != hidden ] && [ -n "$view" ] || return 1
  [ "$want" = focused ] && [ "$(cut -d' ' -f2 <<<"$view")" != yes ] && return 1
  read -r VIEW_TYPE _ VIEW_X VIEW_Y VIEW_W VIEW_H <<<"$view"
  return 0
}

# The drop target's window (lib.sh's start_drop_target).
drop_target_shown() { [ -n "$(view_of "$DROP_PID")" ]; }

# --- waybar, the StatusNotifierItem host on sway -----------------------------------

# start_waybar: waybar as the StatusNotifierItem host, a 30 px bar at the top with
# its tray at the left; waits until it owns the watcher's name. Sets WAYBAR_PID.
start_waybar() {
  e2e_need waybar
  cat >"$E2E_TMP/waybar.json" <<'EOF2'
{ "layer": "top", "position": "top", "height": 30, "modules-left": ["tray"],
  "tray": { "icon-size": 20, "spacing": 4 } }
EOF2
  cat >"$E2E_TMP/waybar.css" <<'EOF2'
* { border: none; border-radius: 0; font-size: 12px; min-height: 0; }
window#waybar { background: #404040; }
#tray { padding: 0 6px; }
EOF2
  e2e_bg waybar waybar -c "$E2E_TMP/waybar.json" -s "$E2E_TMP/waybar.css"
  WAYBAR_PID=$BG_PID
  for _ in $(seq 1 200); do
    bus_has_name org.kde.StatusNotifierWatcher && return 0
    kill -0 "$WAYBAR_PID" 2>/dev/null || e2e_fail "waybar exited: $(tail -n 5 "$E2E_TMP/waybar.log")"
    sleep 0.1
  done
  e2e_fail "waybar did not take the watcher's name"
}

# stop_waybar: ends the bar as a crash or restart would, and waits until it is gone.
stop_waybar() {
  kill "$WAYBAR_PID" 2>/dev/null || true
  e2e_wait 5 _waybar_gone && return 0
  kill -9 "$WAYBAR_PID" 2>/dev/null || true
}
_waybar_gone() { ! kill -0 "$WAYBAR_PID" 2>/dev/null; }

# bar_icon_x [SECONDS=20]: the x of the icon in waybar's tray: the middle of what in
# the bar's row 15 is not its background (keep the pointer away from the bar).
# Empty when there is none in time.
bar_icon_x() {
  local seconds="${1:-20}" x="" start=$SECONDS
  while ((SECONDS - start < seconds)); do
    grim -g "0,0 200x30" -t ppm "$E2E_TMP/bar.ppm" 2>/dev/null || true
    x="$(python3 - "$E2E_TMP/bar.ppm" <<'PY' 2>/dev/null
import sys
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
width, height, pixels = int(parts[1]), int(parts[2]), parts[4]
row = 15 * width * 3
background = pixels[row:row + 3]
xs = [x for x in range(width) if pixels[row + 3 * x:row + 3 * x + 3] != background]
print((xs[0] + xs[-1]) // 2 if xs else "")
PY
)" || true
    [ -n "$x" ] && break
    sleep 0.2
  done
  echo "$x"
}
