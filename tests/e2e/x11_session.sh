# The X11 session for end-to-end tests: a private X server (Xvfb) and session bus,
# a tray host, and where asked the accessibility bus and the screen reader. One
# call starts it all; the trap of lib.sh ends it all:
#
#   source "$(dirname "$0")/x11_session.sh"
#   x11_session "$1" [options]   # $1: the build directory
#   start_service                # lib.sh: SERVICE_URL, REQUEST_LOG, ...
#   start_quib_window            # the program, its window up
#
# Options:
#   --screen WxH     the screen's size (1280x800)
#   --tray EDGE      the XEmbed tray (trayer) as a 24 px panel at EDGE (top or
#                    bottom), its right end; the test skips where trayer is missing.
#                    Without it the tray is there where trayer is, at the top.
#   --sni            a StatusNotifierItem panel of the tests' own (sni_lib.sh)
#                    in place of the XEmbed tray
#   --a11y           the program on the accessibility bus (python3-pyatspi, at-spi2-core)
#   --orca           --a11y, and the screen reader Orca running before the program
#                    (skips where Orca is not installed); ORCA_LOG is its debug log

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/sni_lib.sh"

x11_session() {
  local build="$1" screen=1280x800 tray=optional edge=top a11y="" orca=""
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --screen) screen="$2"; shift ;;
      --tray) tray=required edge="$2"; shift ;;
      --sni) tray=sni ;;
      --a11y) a11y=1 ;;
      --orca) a11y=1 orca=1 ;;
      *) e2e_fail "x11_session: unknown option $1" ;;
    esac
    shift
  done
  [ -n "${E2E_INSIDE:-}" ] || e2e_need xvfb-run
  e2e_begin "$build" xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp"
  SCREEN_W="${screen%%x*}" SCREEN_H="${screen##*x}"
  e2e_need xdotool
  if [ -n "$a11y" ]; then
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
      e2e_fail "python3-pyatspi is missing (tools/install-deps --test)"
    [ -x /usr/libexec/at-spi-bus-launcher ] || e2e_fail "at-spi2-core is missing (tools/install-deps --test)"
    # The bus and its registry start on the session bus on demand.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  fi
  case "$tray" in
    required)
      command -v trayer >/dev/null || e2e_skip "no trayer: the tray host cannot be exercised"
      start_tray "$edge" || e2e_fail "the tray host showed no window"
      ;;
    optional) ! command -v trayer >/dev/null || start_tray top || e2e_note "the tray host showed no window" ;;
    sni) start_sni_panel ;;
  esac
  [ -z "$orca" ] || start_orca
}

# start_tray [EDGE=top]: an XEmbed tray host, so the program can show its status
# icon: a 24 px panel at the right end of the screen's EDGE. Sets TRAY_PID and
# TRAY_EDGE; false when it shows no window.
start_tray() {
  TRAY_EDGE="${1:-top}"
  e2e_bg trayer trayer --edge "$TRAY_EDGE" --align right --widthtype pixel --width 200 \
    --heighttype pixel --height 24
  TRAY_PID=$BG_PID
  e2e_wait 5 xdotool search --pid "$TRAY_PID" >/dev/null 2>&1 || return 1
  # It claims the tray selection a moment after its window appears; a program
  # started before that sees no tray at all.
  sleep 1
}

# stop_tray: ends the tray host as a crash or a panel restart would.
stop_tray() {
  kill "$TRAY_PID"
  e2e_wait 5 _gone "$TRAY_PID" || true
}
_gone() { ! kill -0 "$1" 2>/dev/null; }

# start_orca: the screen reader with its debug log written line by line to
# ORCA_LOG, once it says it is up (so the accessibility bus is up before the
# program starts).
start_orca() {
  [ -x /usr/bin/orca ] || e2e_skip "orca is not installed (tools/install-deps --test installs it)"
  ORCA_LOG="$E2E_TMP/orca-debug.log"
  mkdir -p "$E2E_TMP/orca-prefs"
  e2e_bg orca /usr/bin/python3 "$E2E_DIR/orca_logged.py" "$ORCA_LOG" --user-prefs "$E2E_TMP/orca-prefs"
  local pid=$BG_PID
  for _ in $(seq 1 600); do
    grep -q "ORCA: Startup complete" "$ORCA_LOG" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$E2E_TMP/orca.log" >&2; e2e_fail "orca exited at start"; }
    sleep 0.1
  done
  e2e_fail "orca did not start within 60 s"
}

# a11y shown|focused|inner: the program as a screen reader reads it (a11y_probe.py).
a11y() { /usr/bin/python3 "$E2E_DIR/a11y_probe.py" "$@"; }

# --- the program's windows (xdotool) ---------------------------------------------

# start_quib_window [SECONDS=20]: start_quib, then waits until the program shows a window.
start_quib_window() {
  start_quib
  quib_window "${1:-20}" >/dev/null || e2e_fail "quib showed no window"
}

# quib_window [SECONDS=10]: prints the id of the program's visible window.
quib_window() { e2e_wait "${1:-10}" _quib_window; }
_quib_window() {
  local ids
  ids="$(xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null || true)"
  [ -n "$ids" ] && echo "${ids%%$'\n'*}"
}

# main_window: the program's largest visible window at least 360 px wide (the tray
# icon and the menus are windows too).
main_window() {
  local w best="" area=0
  for w in $(xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null); do
    x_geometry "$w" M
    [ "$M_WIDTH" -ge 360 ] && [ $((M_WIDTH * M_HEIGHT)) -gt "$area" ] || continue
    area=$((M_WIDTH * M_HEIGHT)) best=$w
  done
  [ -n "$best" ] && echo "$best"
}
main_window_shown() { main_window >/dev/null; }
wait_main_window() { e2e_wait "${1:-5}" main_window; }
wait_main_window_hidden() { e2e_wait "${1:-5}" _no_main_window; }
_no_main_window() { ! main_window_shown; }

# show_main_window: the main window up (it drops down at launch: given a moment
# for that, so that a click does not race it; where it has not, a click on the
# status icon brings it), then as use_main_window.
show_main_window() {
  wait_main_window 5 >/dev/null || { click_tray_icon 1; sleep 1; }
  use_main_window
}

# use_main_window: the main window, which must be up. Sets WINDOW and its geometry
# WIN_X, WIN_Y, WIN_W, WIN_H.
use_main_window() {
  WINDOW="$(main_window)" || e2e_fail "the main window is not shown"
  x_geometry "$WINDOW" M
  WIN_X=$M_X WIN_Y=$M_Y WIN_W=$M_WIDTH WIN_H=$M_HEIGHT
}

# click_tab N: a click on the Nth tab (1 to 4) in the tab bar's centred row at the
# bottom of the main window (WINDOW).
click_tab() {
  local row=$((WIN_W - 40 < 480 ? WIN_W - 40 : 480))
  xdotool mousemove --window "$WINDOW" $(((WIN_W - row) / 2 + row * (2 * $1 - 1) / 8)) $((WIN_H - 36)) click 1
}

# keys KEYS...: key presses to the main window (WINDOW), as a user types them.
keys() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
}

# x_geometry WINDOW PREFIX: sets PREFIX_X, PREFIX_Y, PREFIX_WIDTH, PREFIX_HEIGHT.
x_geometry() { eval "$(xdotool getwindowgeometry --shell "$1" | sed "s/^/$2_/")"; }

# x_visible WINDOW: whether that window of the program's is mapped.
x_visible() { xdotool search --onlyvisible --pid "$QUIB_PID" 2>/dev/null | grep -qx "$1"; }
x_hidden() { ! x_visible "$1"; }
# Generous bounds: under the sanitizer build on a loaded machine a show can take
# seconds; a window that never shows still fails.
wait_visible() { e2e_wait 10 x_visible "$1"; }
wait_hidden() { e2e_wait 10 x_hidden "$1"; }

# tray_windows: the program's status icon in the XEmbed tray (a small square at
# the tray's edge) as ICON, its drop-down window as PANEL; empty when not there.
tray_windows() {
  ICON="" PANEL=""
  local w
  for w in $(xdotool search --pid "$QUIB_PID" 2>/dev/null); do
    x_geometry "$w" G
    if [ "$G_WIDTH" -ge 12 ] && [ "$G_WIDTH" -le 48 ] && [ "$G_WIDTH" -eq "$G_HEIGHT" ]; then
      case "${TRAY_EDGE:-top}" in
        top) [ "$G_Y" -ge 30 ] || ICON="$w" ;;
        bottom) [ "$G_Y" -lt $((SCREEN_H - 30)) ] || ICON="$w" ;;
      esac
    elif [ "$G_WIDTH" -ge 300 ] && [ "$G_HEIGHT" -ge 300 ]; then
      PANEL="$w"
    fi
  done
}

# wait_tray_windows [SECONDS=10]: until both ICON and PANEL are there.
wait_tray_windows() {
  e2e_wait "${1:-10}" _tray_windows || true
  [ -n "$ICON" ] || e2e_fail "no status icon in the tray"
  [ -n "$PANEL" ] || e2e_fail "quib made no window"
}
_tray_windows() { tray_windows; [ -n "$ICON" ] && [ -n "$PANEL" ]; }
_icon_shown() { tray_windows; [ -n "$ICON" ] && x_visible "$ICON"; }

# click_icon [BUTTON=1]: clicks the middle of ICON.
click_icon() {
  x_geometry "$ICON" I
  xdotool mousemove $((I_X + I_WIDTH / 2)) $((I_Y + I_HEIGHT / 2)) click "${1:-1}"
}

# click_tray_icon [BUTTON=1]: finds the program's status icon in the tray and clicks
# it (1 activates it, 3 opens its menu).
click_tray_icon() {
  tray_windows
  [ -n "$ICON" ] || e2e_fail "no status icon in the tray"
  click_icon "${1:-1}"
}

# screenshot NAME: the whole X screen to $E2E_TMP/NAME.png (for a look when a test fails).
screenshot() { import -window root "$E2E_TMP/$1.png" 2>/dev/null || true; }

# The drop target's window (lib.sh's start_drop_target); sets DROP_WINDOW.
drop_target_shown() {
  DROP_WINDOW="$(xdotool search --onlyvisible --pid "$DROP_PID" 2>/dev/null || true)"
  DROP_WINDOW="${DROP_WINDOW%%$'\n'*}"
  [ -n "$DROP_WINDOW" ]
}

# The X clipboard, as lib.sh's clipboard checks read it.
clipboard_types() { xclip -selection clipboard -t TARGETS -o; }
clipboard_get() { xclip -selection clipboard -t "$1" -o; }
clipboard_text() { xclip -selection clipboard -o; }
