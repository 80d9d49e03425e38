#!/usr/bin/env bash
# The deck tab by hand: the top card dragged to the right with the mouse flies off
# and lands first in the stash; the next card dragged to the left is only skipped.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"

start_service
start_quib_window

# The deck asks for random cards; the first picture fetched is the top card's.
wait_for_log $'^GET\t/api/bot\t' 20
wait_for_log $'^GET\t/p/[0-9]+' 20
sleep 1
top="$(grep -E $'^GET\t/p/[0-9]+' "$REQUEST_LOG" | head -n 1 | sed -E 's#^GET\t/p/([0-9]+).*#\1#')"
[ -n "$top" ] || e2e_fail "no top card picture was fetched"

show_main_window
# A point inside the card area, well clear of the header and of the buttons.
cx=$((WIN_W / 2))
cy=$((WIN_H / 3))

# drag_card DX: press on the card, move in steps, let go after a short pause.
drag_card() {
  local dx="$1" step
  use_main_window
  xdotool windowactivate --sync "$WINDOW" 2>/dev/null || xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
  local ax=$((WIN_X + cx)) ay=$((WIN_Y + cy))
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
e2e_wait 5 stash_has_id "$top" || { screenshot deck-right; e2e_fail "the stash does not hold #$top after a right swipe"; }
ids="$(stash_ids)" || e2e_fail "the stash file could not be read"
first="$(head -n 1 <<<"$ids")"
[ "$first" = "$top" ] || e2e_fail "the stash starts with #$first, not the swiped #$top"

# 2. To the left: the next card is skipped and the stash keeps its single entry.
sleep 0.6
drag_card -200
sleep 1
count="$(stash_ids | wc -l)"
[ "$count" = "1" ] || e2e_fail "a left swipe changed the stash ($count entries)"

quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: right drag stashed #$top first; left drag only skipped"
