#!/usr/bin/env bash
# The deck tab by hand: the top card dragged to the right with the mouse flies off
# and lands first in the stash; the next card dragged to the left is only skipped.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_service
start_quib
quib_window 20 >/dev/null || e2e_fail "quib showed no window"

# The deck asks for random cards; the first picture fetched is the top card's.
wait_for_log $'^GET\t/api/bot\t' 20
wait_for_log $'^GET\t/p/[0-9]+' 20
sleep 1
top="$(grep -E $'^GET\t/p/[0-9]+' "$REQUEST_LOG" | head -n 1 | sed -E 's#^GET\t/p/([0-9]+).*#\1#')"
[ -n "$top" ] || e2e_fail "no top card picture was fetched"

window="$(main_window)" || { click_tray_icon 1; sleep 1; window="$(main_window)"; } ||
  e2e_fail "the deck window is not shown"
eval "$(xdotool getwindowgeometry --shell "$window")"
# A point inside the card area, well clear of the header and of the buttons.
cx=$((WIDTH / 2))
cy=$((HEIGHT / 3))

# drag_card DX: press on the card, move in steps, let go after a short pause.
drag_card() {
  local dx="$1" step
  window="$(main_window)" || e2e_fail "the deck window is not shown"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local ax=$((X + cx)) ay=$((Y + cy))
  xdotool mousemove --sync "$ax" "$ay"
  sleep 0.1
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --sync $((ax + dx * step / 8)) $((ay + 4 * step))
    sleep 0.03
  done
  sleep 0.2
  xdotool mouseup 1
}

# 1. To the right, past the threshold: the card is stashed, first.
drag_card 200
for _ in $(seq 1 100); do stash_has_id "$top" && break; sleep 0.05; done
stash_has_id "$top" || { screenshot deck-right; e2e_fail "the stash does not hold #$top after a right swipe"; }
first="$(python3 - "$(stash_file)" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("stash.v1=") + len("stash.v1=")
value = text[start:].splitlines()[0]
# QSettings writes the JSON as a quoted, escaped string.
if value.startswith('"'):
    value = json.loads(value)
print(json.loads(value)[0]["item"]["id"])
PY
)" || e2e_fail "the stash file could not be read"
[ "$first" = "$top" ] || e2e_fail "the stash starts with #$first, not the swiped #$top"

# 2. To the left: the next card is skipped and the stash keeps its single entry.
sleep 0.6
drag_card -200
sleep 1
count="$(python3 - "$(stash_file)" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
start = text.index("stash.v1=") + len("stash.v1=")
value = text[start:].splitlines()[0]
if value.startswith('"'):
    value = json.loads(value)
print(len(json.loads(value)))
PY
)"
[ "$count" = "1" ] || e2e_fail "a left swipe changed the stash ($count entries)"

quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: right drag stashed #$top first; left drag only skipped"
