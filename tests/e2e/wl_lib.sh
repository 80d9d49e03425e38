# Helpers for end-to-end tests in a real Wayland compositor: sway, headless, as an
# unprivileged user (it refuses to run as root) with its own runtime folder; the
# program and the tools talk to its socket by path. Source it instead of lib.sh:
#
#   source "$(dirname "$0")/wl_lib.sh"
#   wl_init "$@"          # $1: the build directory; a private session bus, HOME, no X
#   start_sway            # sets WAYLAND_DISPLAY (a path) and SWAYSOCK; skips (77) if it cannot start
#   start_input           # one virtual pointer and keyboard for the whole run
#   input click 100 200   # see wl_input.py for the commands
#
# lib.sh's service, request-log and stash helpers work as they do under X.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCREEN_W=1280
SCREEN_H=800

wl_cleanup() {
  e2e_cleanup
  if [ -n "${SWAY_RUNTIME:-}" ]; then rm -rf "$SWAY_RUNTIME"; fi
}

# wl_init BUILD_DIR: re-runs the calling script under a session bus of its own and
# gives it a private HOME and XDG folders. No X display: the program must use Wayland.
wl_init() {
  E2E_BUILD="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
  export E2E_BUILD
  [ -x "$E2E_BUILD/bin/quib" ] || e2e_fail "no quib program in $E2E_BUILD/bin"
  [ -x "$E2E_BUILD/bin/quib-refservice" ] || e2e_fail "no quib-refservice in $E2E_BUILD/bin"
  if [ -z "${E2E_UNDER_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null ||
      e2e_fail "dbus-run-session is missing (tools/install-deps --test)"
    export E2E_UNDER_BUS=1
    exec dbus-run-session -- bash "${BASH_SOURCE[1]}" "$@"
  fi
  local tool
  for tool in sway swaymsg grim wl-copy wl-paste python3; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (tools/install-deps --test)"
  done
  unset DISPLAY WAYLAND_SOCKET
  E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/quib-e2e.XXXXXX")"
  export HOME="$E2E_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QUIB_SERVICE
  export QT_QPA_PLATFORM=wayland
  trap wl_cleanup EXIT
  trap 'exit 130' INT TERM
}

# start_sway: a headless sway with one 1280 x 800 output. As root it runs as
# nobody, in a runtime folder of its own that nobody owns; the program (root)
# reaches the socket by its path. Exits 77 when the compositor cannot start.
start_sway() {
  SWAY_RUNTIME="$(mktemp -d /tmp/quib-sway.XXXXXX)"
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
  env -i PATH=/usr/bin:/bin HOME="$SWAY_RUNTIME" XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as[@]}" sway -c "$SWAY_RUNTIME/config" >"$E2E_TMP/sway.log" 2>&1 &
  E2E_PIDS+=($!)
  SWAY_PID=$!
  local socket="" ipc=""
  for _ in $(seq 1 400); do
    socket="$(find "$SWAY_RUNTIME" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n 1)"
    ipc="$(find "$SWAY_RUNTIME" -maxdepth 1 -type s -name 'sway-ipc.*' 2>/dev/null | head -n 1)"
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    kill -0 "$SWAY_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$socket" ] || [ -z "$ipc" ]; then
    e2e_skip "the compositor could not start here: $(tail -n 3 "$E2E_TMP/sway.log" | tr '\n' ' ')"
  fi
  export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
  for _ in $(seq 1 100); do swaymsg -t get_outputs >/dev/null 2>&1 && return 0; sleep 0.05; done
  e2e_skip "the compositor does not answer on its IPC socket"
}

# start_input: the virtual pointer and keyboard (wl_input.py) as a coprocess.
start_input() {
  coproc WLINPUT { exec python3 "$E2E_DIR/wl_input.py" "$SCREEN_W" "$SCREEN_H" 2>>"$E2E_TMP/input.log"; }
  E2E_PIDS+=("$WLINPUT_PID")
  local line=""
  read -r -t 20 line <&"${WLINPUT[0]}" || true
  [ "$line" = ready ] || e2e_fail "the virtual input did not start: $(cat "$E2E_TMP/input.log")"
}

# input COMMAND...: one command to the virtual devices, answered once handled.
input() {
  local reply=""
  echo "$*" >&"${WLINPUT[1]}"
  read -r -t 60 reply <&"${WLINPUT[0]}" || e2e_fail "the virtual input did not answer '$*'"
  [ "$reply" = ok ] || e2e_fail "virtual input '$*': $reply"
}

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

# start_waybar: waybar as the StatusNotifierItem host, a 30 px bar at the top with
# its tray at the left; waits until it owns the watcher's name. Sets WAYBAR_PID.
start_waybar() {
  command -v waybar >/dev/null || e2e_fail "waybar is missing (tools/install-deps --test)"
  cat >"$E2E_TMP/waybar.json" <<'EOF2'
{ "layer": "top", "position": "top", "height": 30, "modules-left": ["tray"],
  "tray": { "icon-size": 20, "spacing": 4 } }
EOF2
  cat >"$E2E_TMP/waybar.css" <<'EOF2'
* { border: none; border-radius: 0; font-size: 12px; min-height: 0; }
window#waybar { background: #404040; }
#tray { padding: 0 6px; }
EOF2
  waybar -c "$E2E_TMP/waybar.json" -s "$E2E_TMP/waybar.css" >>"$E2E_TMP/waybar.log" 2>&1 &
  E2E_PIDS+=($!)
  WAYBAR_PID=$!
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.ListNames 2>/dev/null | grep -q org.kde.StatusNotifierWatcher && return 0
    kill -0 "$WAYBAR_PID" 2>/dev/null || e2e_fail "waybar exited: $(tail -n 5 "$E2E_TMP/waybar.log")"
    sleep 0.1
  done
  e2e_fail "waybar did not take the watcher's name"
}

# stop_waybar: ends the bar as a crash or restart would, and waits until it is gone.
stop_waybar() {
  kill "$WAYBAR_PID" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$WAYBAR_PID" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$WAYBAR_PID" 2>/dev/null || true
}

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

# wl_screenshot NAME: the output to $E2E_TMP/NAME.png.
wl_screenshot() { grim "$E2E_TMP/$1.png" 2>/dev/null || true; }

# quib_warnings [EXPECTED]: what the program printed besides the debug lines asked
# for and lines matching EXPECTED (an extended regular expression).
quib_warnings() {
  grep -vE '^quib\.[a-z.]+ debug: ' "$E2E_TMP/quib.log" | grep -vE "${1:-^\$}" || true
}
