# What every end-to-end test shares, whatever its session: the real quib program
# against the reference service, with a private HOME, and every process started
# here stopped by one trap. A test does not source this itself but the harness of
# its session, which sources it:
#
#   x11_session.sh   Xvfb with a tray, the accessibility bus, Orca (x11_session)
#   wl_session.sh    headless sway or GNOME Shell (wl_session)
#
# Request log lines are "METHOD<tab>path?query<tab>User-Agent". Patterns are
# extended regular expressions (grep -E) matched against whole lines; write a
# tab as $'\t' in bash. E2E_KEEP=1 keeps the temporary folder for a look afterwards.

set -euo pipefail

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_PIDS=()
# Folders of the session's own (a compositor's runtime folder) that go at the end.
E2E_CLEAN_DIRS=()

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
  for i in "${E2E_CLEAN_DIRS[@]}"; do rm -rf "$i"; done
}

# e2e_need TOOL...: each tool is on the PATH; a missing one is a fault of the test
# machine's set-up (the test command installs them all), so it fails, not skips.
e2e_need() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (tools/install-deps --test)"
  done
}

# e2e_wait SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false
# once SECONDS have passed without.
e2e_wait() {
  local seconds="$1" i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# wait_grows SECONDS BEFORE COMMAND...: until COMMAND prints a count above BEFORE
# (a log's lines of some kind, requests); false once SECONDS have passed without.
wait_grows() {
  local seconds="$1"
  shift
  e2e_wait "$seconds" _grown "$@"
}
_grown() {
  local before="$1"
  shift
  [ "$("$@")" -gt "$before" ]
}

# e2e_bg NAME COMMAND...: COMMAND in the background, its output added to
# $E2E_TMP/NAME.log, stopped at the end. Sets BG_PID.
e2e_bg() {
  local name="$1"
  shift
  "$@" >>"$E2E_TMP/$name.log" 2>&1 &
  BG_PID=$!
  E2E_PIDS+=("$BG_PID")
}

# e2e_begin BUILD_DIR WRAPPER...: the start both harnesses share. Checks the
# programs, then re-runs the calling script under WRAPPER (a session bus of its
# own, a display) and, once inside, gives it a private HOME and XDG folders so
# nothing touches the user's stash, cache or settings, and sets the one trap.
e2e_begin() {
  E2E_BUILD="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
  export E2E_BUILD
  shift
  [ -x "$E2E_BUILD/bin/quib" ] || e2e_fail "no quib program in $E2E_BUILD/bin"
  [ -x "$E2E_BUILD/bin/quib-refservice" ] || e2e_fail "no quib-refservice in $E2E_BUILD/bin"
  if [ -z "${E2E_INSIDE:-}" ]; then
    e2e_need dbus-run-session
    export E2E_INSIDE=1
    # A session bus of its own: without one, the program's first D-Bus call forks
    # an auto-launch, which can hang under the sanitizer build; and with the
    # user's own bus the test would talk to the desktop it runs on.
    exec dbus-run-session -- "$@" bash "$0" "$E2E_BUILD"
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
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

# --- the service ---------------------------------------------------------------

# start_service [quib-refservice options...]: a fresh service on a free port with
# an empty data folder (seeded with the samples unless --seed-count says
# otherwise). Sets SERVICE_URL, SERVICE_PORT, SERVICE_DATA and REQUEST_LOG.
start_service() {
  SERVICE_DATA="$E2E_TMP/service"
  REQUEST_LOG="$E2E_TMP/requests.log"
  local portfile="$E2E_TMP/service.port"
  rm -f "$portfile"
  : >"$REQUEST_LOG"
  e2e_bg service "$E2E_BUILD/bin/quib-refservice" --port 0 --data "$SERVICE_DATA" \
    --port-file "$portfile" --request-log "$REQUEST_LOG" --random-seed 1 "$@"
  local pid=$BG_PID
  for _ in $(seq 1 200); do
    [ -s "$portfile" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$E2E_TMP/service.log" >&2; e2e_fail "the service did not start"; }
    sleep 0.05
  done
  [ -s "$portfile" ] || e2e_fail "the service did not report its port within 10 s"
  SERVICE_PORT="$(cat "$portfile")"
  SERVICE_URL="http://127.0.0.1:$SERVICE_PORT"
  export SERVICE_PORT SERVICE_URL SERVICE_DATA REQUEST_LOG
}

# newest FIELD...: those fields of the first item the service lists, on one line.
# This script's own requests name themselves, so they are told apart from the program's.
newest() {
  curl -sf -A e2e-script "$SERVICE_URL/api/list?page=1&per_page=1" |
    python3 -c 'import json, sys
item = json.load(sys.stdin)["items"][0]
print(*(item[field] for field in sys.argv[1:]))' "$@"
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
has_request() { e2e_wait "${2:-5}" _has_request "$1"; }
_has_request() { [ "$(log_count "$1")" -ge 1 ]; }

refute_log() { [ "$(log_count "$1")" -eq 0 ] || e2e_fail "${2:-unexpected request matching '$1'}"; }

# Every request to the JSON interface carried exactly User-Agent "quib-app" (or
# "e2e-script", the test's own).
assert_api_user_agent() {
  local other
  other="$(grep -E $'^[A-Z]+\t/api/' "$REQUEST_LOG" | grep -vE $'\t(quib-app|e2e-script)$' || true)"
  [ -z "$other" ] || e2e_fail "API requests without User-Agent quib-app: $other"
}

# --- the program ---------------------------------------------------------------

# start_quib [arguments...]: the real program (QUIB_PROGRAM, the build's by
# default) against SERVICE_URL. Output goes to $E2E_TMP/quib.log. Sets QUIB_PID.
start_quib() {
  [ -n "${SERVICE_URL:-}" ] || e2e_fail "start_service before start_quib"
  QUIB_SERVICE="$SERVICE_URL" "${QUIB_PROGRAM:-$E2E_BUILD/bin/quib}" "$@" >"$E2E_TMP/quib.log" 2>&1 &
  E2E_PIDS+=($!)
  QUIB_PID=$!
  export QUIB_PID
}

quib_running() { kill -0 "${QUIB_PID:?}" 2>/dev/null; }
quib_gone() { ! quib_running; }

# stop_quib: ends the program as a user would (TERM) and waits, bounded.
stop_quib() {
  kill "${QUIB_PID:?}" 2>/dev/null || true
  e2e_wait 5 quib_gone && return 0
  kill -9 "$QUIB_PID" 2>/dev/null || true
}

# expect_quit WHAT [SECONDS=5]: the program ends by itself after WHAT (a menu's
# Quit, a key), with status 0.
expect_quit() {
  local status
  e2e_wait "${2:-5}" quib_gone || { screenshot quit; e2e_fail "$1 did not end the program"; }
  wait "$QUIB_PID" && status=0 || status=$?
  [ "$status" -eq 0 ] || e2e_fail "quib ended with status $status after $1"
}

# quib_warnings [EXPECTED]: what the program printed besides the debug lines asked
# for and lines matching EXPECTED (an extended regular expression); the session
# sets QT_MESSAGE_PATTERN so that debug lines read "category debug: ...".
quib_warnings() {
  grep -vE '^quib\.[a-z.]+ debug: ' "$E2E_TMP/quib.log" | grep -vE "${1:-^\$}" || true
}

# quib_said PATTERN: how many lines of the program's output hold PATTERN (fixed text).
quib_said() { grep -cF -- "$1" "$E2E_TMP/quib.log" || true; }

# The file QSettings keeps the stash in (organisation and application "quib").
stash_file() { echo "$XDG_CONFIG_HOME/quib/quib.conf"; }

# stash_has_id ID: the stored stash JSON holds an item with that id.
stash_has_id() {
  local file
  file="$(stash_file)"
  [ -f "$file" ] && grep -qE "\\\\\"id\\\\\":$1[,}]" "$file"
}

# stash_ids: the ids of the stored stash, first to last, one a line.
stash_ids() {
  python3 - "$(stash_file)" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("stash.v1=") + len("stash.v1=")
value = text[start:].splitlines()[0]
# QSettings writes the JSON as a quoted, escaped string.
if value.startswith('"'):
    value = json.loads(value)
for entry in json.loads(value):
    print(entry["item"]["id"])
PY
}

# --- pictures, drops and the clipboard ------------------------------------------
# A session defines clipboard_types (the types offered, one a line), clipboard_get
# TYPE (the bytes under TYPE), clipboard_text, drop_target_shown and screenshot NAME.

# start_drop_target: a window of the tests' own (quib-drop-target) that writes what
# is dropped on it below DROP_OUT; waits until it shows. Sets DROP_PID.
start_drop_target() {
  [ -x "$E2E_BUILD/bin/quib-drop-target" ] || e2e_fail "no quib-drop-target in $E2E_BUILD/bin"
  DROP_OUT="$E2E_TMP/dropped"
  e2e_bg drop-target "$E2E_BUILD/bin/quib-drop-target" "$DROP_OUT"
  DROP_PID=$BG_PID
  e2e_wait 20 drop_target_shown || e2e_fail "the drop target showed no window"
}

# expect_dropped ID MARKDOWN SERVED: a drag of item ID reached the drop target with
# the Markdown as its text and the served picture (a file) as its file.
expect_dropped() {
  e2e_wait 10 test -e "$DROP_OUT/dropped" || { screenshot drag; e2e_fail "nothing was dropped on the target"; }
  [ "$(cat "$DROP_OUT/text")" = "$2" ] ||
    e2e_fail "the drop's text is '$(cat "$DROP_OUT/text")', not the Markdown '$2'"
  local file
  file="$(head -n 1 "$DROP_OUT/files")"
  case "$(basename "$file")" in quib-"$1".*) ;; *) e2e_fail "the dropped file is '$file'" ;; esac
  cmp -s "$file" "$3" || e2e_fail "the dropped file is not the served picture"
}

# wait_clipboard_text TEXT [SECONDS=5]: until the clipboard's text is TEXT. Sets
# CLIP_TEXT to what it holds.
wait_clipboard_text() {
  local i
  for ((i = 0; i < ${2:-5} * 10; i++)); do
    CLIP_TEXT="$(clipboard_text 2>/dev/null || true)"
    [ "$CLIP_TEXT" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# picture_type FILE: the type of a picture by its first bytes.
picture_type() {
  case "$(head -c 12 "$1" | od -An -tx1 | tr -d ' \n')" in
    47494638*) echo image/gif ;;
    52494646????????57454250) echo image/webp ;;
    89504e47*) echo image/png ;;
    *) echo image/jpeg ;;
  esac
}

# wait_clipboard_offers TYPE [SECONDS=10]: until the clipboard offers TYPE. Sets
# CLIP_TYPES to what it offers (on one line).
wait_clipboard_offers() {
  local i types=""
  for ((i = 0; i < ${2:-10} * 10; i++)); do
    types="$(clipboard_types 2>/dev/null || true)"
    grep -qx -- "$1" <<<"$types" && break
    sleep 0.1
  done
  CLIP_TYPES="$(tr '\n' ' ' <<<"$types")"
  grep -qx -- "$1" <<<"$types"
}

# expect_copied_picture SERVED: the clipboard holds the served picture (a file) as
# a copy of it does: under its own type the very bytes, and as image/png a PNG
# (of its first frame) for programs that take no other. Sets COPIED_TYPE.
expect_copied_picture() {
  COPIED_TYPE="$(picture_type "$1")"
  wait_clipboard_offers "$COPIED_TYPE" ||
    { screenshot copy; e2e_fail "the clipboard offers no $COPIED_TYPE: $CLIP_TYPES"; }
  clipboard_get "$COPIED_TYPE" >"$E2E_TMP/copied" || e2e_fail "the clipboard gave no $COPIED_TYPE"
  cmp -s "$E2E_TMP/copied" "$1" ||
    e2e_fail "the copied $COPIED_TYPE ($(stat -c %s "$E2E_TMP/copied") bytes) is not the served picture ($(stat -c %s "$1") bytes)"
  clipboard_get image/png >"$E2E_TMP/copied.png" || e2e_fail "the clipboard gave no PNG"
  identify "png:$E2E_TMP/copied.png" >/dev/null 2>&1 || e2e_fail "the clipboard's image/png does not decode as a PNG"
}
