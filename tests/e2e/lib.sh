# Shared helpers for the end-to-end tests: the real quib program against the
# reference service, on a private X server, with its own HOME. Source it from a
# test script and call e2e_init first:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$@"              # $1: the build directory; re-runs the script under xvfb-run
#   start_service              # sets SERVICE_URL, SERVICE_PORT, REQUEST_LOG
#   start_quib                 # the program, pointed at the service
#   wait_for_log $'^GET\t/api/bot\t'
#
# Request log lines are "METHOD<tab>path?query<tab>User-Agent". Patterns are
# extended regular expressions (grep -E) matched against whole lines; write a
# tab as $'\t' in bash. Every process started here is stopped on exit.

set -euo pipefail

E2E_PIDS=()

e2e_fail() {
  echo "FAIL: $*" >&2
  e2e_dump
  exit 1
}

# Ends the test as skipped (CTest reads exit code 77 so), saying what was not checked and why.
e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_note() { echo "-- $*"; }

e2e_dump() {
  if [ -n "${REQUEST_LOG:-}" ] && [ -f "$REQUEST_LOG" ]; then
    echo "--- requests received:" >&2
    cat "$REQUEST_LOG" >&2
  fi
  if [ -n "${E2E_TMP:-}" ] && [ -f "$E2E_TMP/quib.log" ]; then
    echo "--- quib output:" >&2
    tail -n 40 "$E2E_TMP/quib.log" >&2
  fi
}

e2e_cleanup() {
  local i
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${E2E_PIDS[$i]}" 2>/dev/null || true
  done
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    # Bounded: a process that ignores TERM gets KILL after two seconds.
    for _ in $(seq 1 40); do kill -0 "${E2E_PIDS[$i]}" 2>/dev/null || break; sleep 0.05; done
    kill -9 "${E2E_PIDS[$i]}" 2>/dev/null || true
  done
  if [ -n "${E2E_TMP:-}" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

# e2e_init BUILD_DIR: checks the tools, re-runs the calling script under its own
# session bus and X server (xvfb-run -a picks a free display; E2E_SCREEN, e.g.
# 1366x768, sets its size, 1280x800 by default), and gives the test
# a private HOME and XDG folders so nothing touches the user's stash, cache or
# settings.
# E2E_KEEP=1 keeps the temporary folder for a look afterwards.
e2e_init() {
  E2E_BUILD="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
  export E2E_BUILD
  [ -x "$E2E_BUILD/bin/quib" ] || e2e_fail "no quib program in $E2E_BUILD/bin"
  [ -x "$E2E_BUILD/bin/quib-refservice" ] || e2e_fail "no quib-refservice in $E2E_BUILD/bin"
  if [ -z "${E2E_UNDER_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null || e2e_fail "xvfb-run is missing (tools/install-deps --test)"
    command -v dbus-run-session >/dev/null ||
      e2e_fail "dbus-run-session is missing (tools/install-deps --test)"
    export E2E_UNDER_XVFB=1
    # A session bus of its own: without one, the program's first D-Bus call forks
    # an auto-launch, which can hang under the sanitizer build; and with the
    # user's own bus the test would talk to the desktop it runs on.
    exec dbus-run-session -- \
      xvfb-run -a -s "-screen 0 ${E2E_SCREEN:-1280x800}x24 -nolisten tcp" bash "${BASH_SOURCE[1]}" "$@"
  fi
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1 ||
    e2e_fail "no session bus at '${DBUS_SESSION_BUS_ADDRESS:-}'"
  E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/quib-e2e.XXXXXX")"
  export HOME="$E2E_TMP/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QUIB_SERVICE
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

# start_service [quib-refservice options...]: a fresh service on a free port with
# an empty data folder (seeded with the samples unless --seed-count says
# otherwise). Sets SERVICE_URL, SERVICE_PORT, SERVICE_DATA and REQUEST_LOG.
start_service() {
  SERVICE_DATA="$E2E_TMP/service"
  REQUEST_LOG="$E2E_TMP/requests.log"
  local portfile="$E2E_TMP/service.port"
  rm -f "$portfile"
  : >"$REQUEST_LOG"
  "$E2E_BUILD/bin/quib-refservice" --port 0 --data "$SERVICE_DATA" --port-file "$portfile" \
    --request-log "$REQUEST_LOG" --random-seed 1 "$@" >"$E2E_TMP/service.out" 2>&1 &
  E2E_PIDS+=($!)
  local pid=$!
  for _ in $(seq 1 200); do
    [ -s "$portfile" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$E2E_TMP/service.out" >&2; e2e_fail "the service did not start"; }
    sleep 0.05
  done
  [ -s "$portfile" ] || e2e_fail "the service did not report its port within 10 s"
  SERVICE_PORT="$(cat "$portfile")"
  SERVICE_URL="http://127.0.0.1:$SERVICE_PORT"
  export SERVICE_PORT SERVICE_URL SERVICE_DATA REQUEST_LOG
}

# start_tray [EDGE]: an XEmbed tray host, so the program can show its status icon:
# a 24 px panel at the right end of the screen's top edge (or EDGE, e.g. bottom).
start_tray() {
  command -v trayer >/dev/null || return 0
  trayer --edge "${1:-top}" --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
    >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_PIDS+=($!)
  TRAY_PID=$!
  # The tray owns its selection once its window exists.
  for _ in $(seq 1 100); do
    if xdotool search --pid "$TRAY_PID" >/dev/null 2>&1; then
      # It claims the tray selection a moment after its window appears; a program
      # started before that sees no tray at all.
      sleep 1
      return 0
    fi
    sleep 0.05
  done
}

# start_quib [arguments...]: the real program against SERVICE_URL (a tray host is
# started first). Output goes to $E2E_TMP/quib.log. Sets QUIB_PID.
start_quib() {
  [ -n "${SERVICE_URL:-}" ] || e2e_fail "start_service before start_quib"
  [ -n "${TRAY_PID:-}" ] || start_tray
  QUIB_SERVICE="$SERVICE_URL" "$E2E_BUILD/bin/quib" "$@" >"$E2E_TMP/quib.log" 2>&1 &
  E2E_PIDS+=($!)
  QUIB_PID=$!
  export QUIB_PID
}

quib_running() { kill -0 "${QUIB_PID:?}" 2>/dev/null; }

# stop_quib: ends the program as a user would (TERM) and waits, bounded.
stop_quib() {
  kill "${QUIB_PID:?}" 2>/dev/null || true
  for _ in $(seq 1 100); do quib_running || return 0; sleep 0.05; done
  kill -9 "$QUIB_PID" 2>/dev/null || true
}

# log_count PATTERN: how many requests matched so far.
log_count() { grep -cE -- "$1" "$REQUEST_LOG" || true; }

# wait_for_log PATTERN [SECONDS=15] [COUNT=1]: waits until COUNT requests match.
wait_for_log() {
  local pattern="$1" seconds="${2:-15}" count="${3:-1}" i
  for ((i = 0; i < seconds * 20; i++)); do
    [ "$(log_count "$pattern")" -ge "$count" ] && return 0
    if [ -n "${QUIB_PID:-}" ] && ! quib_running; then
      e2e_fail "quib exited while waiting for: $pattern"
    fi
    sleep 0.05
  done
  e2e_fail "no request matching '$pattern' (wanted $count) within ${seconds}s"
}

# has_request PATTERN [SECONDS=5]: like wait_for_log, but answers instead of failing.
has_request() {
  local pattern="$1" seconds="${2:-5}" i
  for ((i = 0; i < seconds * 20; i++)); do
    [ "$(log_count "$pattern")" -ge 1 ] && return 0
    sleep 0.05
  done
  return 1
}

assert_log() { [ "$(log_count "$1")" -ge 1 ] || e2e_fail "${2:-no request matching '$1'}"; }
refute_log() { [ "$(log_count "$1")" -eq 0 ] || e2e_fail "${2:-unexpected request matching '$1'}"; }

# Every request to the JSON interface carried exactly User-Agent "quib-app".
assert_api_user_agent() {
  local other
  other="$(grep -E $'^[A-Z]+\t/api/' "$REQUEST_LOG" | grep -vE $'\tquib-app$' || true)"
  [ -z "$other" ] || e2e_fail "API requests without User-Agent quib-app: $other"
}

# The file QSettings keeps the stash in (organisation and application "quib").
stash_file() { echo "$XDG_CONFIG_HOME/quib/quib.conf"; }

# stash_has_id ID: the stored stash JSON holds an item with that id.
stash_has_id() {
  local file
  file="$(stash_file)"
  [ -f "$file" ] && grep -qE "\\\\\"id\\\\\":$1[,}]" "$file"
}

# --- X helpers (xdotool) ---------------------------------------------------

# quib_window [SECONDS=10]: prints the id of the program's visible window.
quib_window() {
  local seconds="${1:-10}" id i
  for ((i = 0; i < seconds * 20; i++)); do
    id="$(xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null | head -n 1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# main_window: the program's largest visible window (the tray icon is one too).
main_window() {
  local w best="" area=0 a WIDTH HEIGHT X Y SCREEN WINDOW
  for w in $(xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    a=$((WIDTH * HEIGHT))
    if [ "$a" -gt "$area" ]; then area=$a; best=$w; fi
  done
  [ "$area" -gt 10000 ] && echo "$best"
}

# click_in_window X Y [BUTTON=1]: clicks at window-relative logical pixels.
click_in_window() {
  local window
  window="$(quib_window)" || e2e_fail "no quib window to click in"
  xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"
}

# type_in_window TEXT / key_in_window KEY...: keyboard input to the program's window.
type_in_window() { xdotool type --window "$(quib_window)" --delay 20 -- "$1"; }
key_in_window() { xdotool key --window "$(quib_window)" "$@"; }

# click_tray_icon [BUTTON=1]: clicks the program's status icon in the tray host
# (1 activates it, 3 opens its menu).
click_tray_icon() {
  local icon
  icon="$(xdotool search --pid "$QUIB_PID" --class '' 2>/dev/null | while read -r w; do
    geometry="$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ {print $2}')"
    # The embedded icon is the small square window.
    case "$geometry" in 1?x1?|2?x2?) echo "$w"; break ;; esac
  done)"
  [ -n "$icon" ] || e2e_fail "no status icon in the tray"
  xdotool mousemove --window "$icon" 8 8 click "${1:-1}"
}

# screenshot NAME: the whole X screen to $E2E_TMP/NAME.png (for a look when a test fails).
screenshot() { import -window root "$E2E_TMP/$1.png" 2>/dev/null || true; }
