#!/usr/bin/env bash
# The program as a screen reader meets it, over the accessibility bus: each tab's
# names, roles and states, then one flow driven by the keyboard alone — push an
# address from the PUSH tab, open the newest LOG tile and copy its Markdown.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1" --a11y
e2e_need xclip

start_service
start_quib_window
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 20
show_main_window

# press KEYS...: keys to the window, and a moment for what they change.
press() {
  keys "$@"
  sleep 0.3
}

# shown: what a screen reader can perceive now (ROLE|NAME|STATES|ACTIONS|DESCRIPTION lines).
shown() { a11y shown; }
focused() { a11y focused; }

# expect_shown NOTE PATTERN...: every pattern (grep -E, the whole line but for a
# description left off) matches a shown node, waiting up to five seconds for the
# screen to settle.
expect_shown() {
  local note="$1" pattern missing now
  shift
  for _ in $(seq 1 25); do
    now="$(shown)"
    missing=""
    for pattern in "$@"; do
      grep -qE -- "^($pattern)(\|[^|]*)?\$" <<<"$now" || missing+="  $pattern"$'\n'
    done
    [ -z "$missing" ] && return 0
    sleep 0.2
  done
  echo "--- shown ($note):" >&2
  echo "$now" >&2
  e2e_fail "$note: nothing shown matches"$'\n'"$missing"
}

newest_id="$(newest id)"

# What a screen reader finds on each tab. Buttons are read with their label and
# a press action; a card or tile by its id and format; titles are headings;
# captions static text; the selected tab reads selected; a button that does
# nothing (CLEAR on an empty stash) is out of the Tab chain and says it is
# unavailable.
press ctrl+1
expect_shown "QUIB tab" \
  'heading\|QUIB\|enabled\|' \
  'push button\|Order: RANDOM\. Tap to switch\.\|enabled,focusable\|Press' \
  'push button\|QUIB [0-9]+, (GIF|PNG|JPEG|WEBP)\|enabled,focusable\|Decrease,Increase,Press' \
  'push button\|NOPE\|enabled,focusable\|Press' \
  'push button\|QUIB\|enabled,focusable\|Press' \
  'page tab\|QUIB\|enabled,focusable,(focused,)?selected,checked\|Press' \
  'page tab\|LOG\|enabled,focusable\|Press'
inner="$(a11y inner)"
[ -z "$inner" ] || e2e_fail "buttons expose their own texts as separate nodes:"$'\n'"$inner"
press ctrl+2
expect_shown "STASH tab" \
  'heading\|STASH\|enabled\|' \
  'push button\|CLEAR\|[^|]*\|Press\|Unavailable' \
  'label\|NOTHING STASHED YET\|.*' \
  'page tab\|STASH\|enabled,focusable,(focused,)?selected,checked\|Press'
press ctrl+3
expect_shown "PUSH tab" \
  'heading\|PUSH\|enabled\|' \
  'label\|FROM A URL\|.*' \
  'push button\|PICK AN IMAGE\|enabled,focusable\|Press' \
  'text\|Image address\|enabled,focusable(,focused)?,editable\|' \
  'push button\|SUBMIT URL\|enabled,focusable\|Press'
press ctrl+4
expect_shown "LOG tab" \
  'heading\|LOG\|enabled\|' \
  'label\|[0-9]+ IMAGES · NEWEST FIRST\|.*' \
  "push button\|QUIB $newest_id, (GIF|PNG|JPEG|WEBP)\|enabled,focusable\|Press"

# Keyboard alone: Ctrl+3, Tab to the address field, type, Enter.
press ctrl+3
for _ in $(seq 1 12); do
  grep -q '^text|Image address|' <<<"$(focused)" && break
  press Tab
done
grep -q '^text|Image address|' <<<"$(focused)" || e2e_fail "Tab never reached the address field (at: $(focused))"
address="$SERVICE_URL/p/$newest_id"
xdotool type --delay 20 -- "$address"
refute_log $'^POST\t/api/submit\t' "typing alone submitted"
press Return
wait_for_log $'^POST\t/api/submit\tquib-app$' 20
expect_shown "after the push" 'notification\|PUSHED  #[0-9]+\|.*'
for _ in $(seq 1 100); do [ "$(newest id)" != "$newest_id" ] && break; sleep 0.05; done
pushed_id="$(newest id)"
[ "$pushed_id" != "$newest_id" ] || e2e_fail "the submit made no new item"

# Ctrl+4, F5 brings the new item in, Tab to the first tile, Enter opens it,
# Ctrl+C copies its Markdown.
press ctrl+4
press F5
expect_shown "LOG after F5" "push button\|QUIB $pushed_id, [^|]+\|.*"
for _ in $(seq 1 12); do
  grep -qE '^push button\|QUIB [0-9]+, ' <<<"$(focused)" && break
  press Tab
done
tile="$(focused)"
grep -qE "^push button\|QUIB $pushed_id, " <<<"$tile" || e2e_fail "Tab did not reach the newest tile first (at: $tile)"
press Return
expect_shown "item screen" \
  'push button\|Back\|enabled,focusable\|Press' \
  "push button\|QUIB $pushed_id, [^|]+\. Actions\|enabled,focusable(,focused)?\|Press"
markdown="$(newest markdown)"
press ctrl+c
wait_clipboard_text "$markdown" 6 ||
  e2e_fail "Ctrl+C did not put the Markdown on the clipboard (got: $CLIP_TEXT)"

# Escape closes the item screen; F5 on a focused tile refreshes the log and the
# focus stays in the grid (not the tab bar).
press Escape
for _ in $(seq 1 25); do grep -qE '^push button\|QUIB [0-9]+, ' <<<"$(focused)" && break; sleep 0.2; done
grep -qE '^push button\|QUIB [0-9]+, ' <<<"$(focused)" || e2e_fail "Escape did not return to a tile (at: $(focused))"
lists="$(log_count $'^GET\t/api/list\\?page=1&per_page=30\t')"
press F5
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 20 "$((lists + 1))"
for _ in $(seq 1 50); do grep -qE '^push button\|QUIB [0-9]+, ' <<<"$(focused)" && break; sleep 0.2; done
grep -qE '^push button\|QUIB [0-9]+, ' <<<"$(focused)" || e2e_fail "F5 moved the focus off the grid (to: $(focused))"

# Ctrl+Q quits while the window has the focus.
quib_running || e2e_fail "quib exited"
press ctrl+q
expect_quit "Ctrl+Q" 10
echo "PASS: names, roles and states per tab; push and copy by keyboard alone; F5 keeps the focus; Ctrl+Q quits"
