#!/usr/bin/env bash
# What a blind user hears: the real screen reader (Orca) on the program's own
# session, keyboard only. Orca's debug log records each utterance as a
# "SPEECH OUTPUT" line (no audio is needed); every step waits for what it expects
# to be said, with generous bounds, since Orca falls seconds behind on a busy
# machine.
source "$(dirname "$0")/x11_session.sh"
# The screen reader first, so the accessibility bus is up when the program starts.
x11_session "$1" --orca

start_service
start_quib_window 30
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 30
show_main_window

# spoken: the utterances so far, one a line, without the echo of typed keys (Orca
# logs those with a space after the closing quote).
spoken() {
  grep -a "SPEECH OUTPUT: '" "$ORCA_LOG" | grep -av "' {" |
    sed -E "s/^.*SPEECH OUTPUT: '(.*)'\\{.*$/\\1/; s/^.*SPEECH OUTPUT: '(.*)'.*$/\\1/" || true
}
said_count() { spoken | wc -l; }

# press KEYS...: sends keys to the window; MARK is where this step's speech starts.
MARK=0
press() {
  MARK="$(said_count)"
  keys "$@"
}
since_mark() { spoken | tail -n +"$((MARK + 1))"; }

# hear NOTE PATTERN [SECONDS=40]: waits until an utterance since the last press
# matches PATTERN (grep -E, the whole utterance); sets HEARD to it.
hear() {
  local note="$1" pattern="$2" seconds="${3:-40}" i
  for ((i = 0; i < seconds * 10; i++)); do
    HEARD="$(since_mark | grep -E -m 1 -x -- "$pattern" || true)"
    [ -n "$HEARD" ] && return 0
    quib_running || e2e_fail "quib exited while waiting to hear: $note"
    sleep 0.1
  done
  echo "--- said since the step ($note):" >&2
  since_mark | sed 's/^/    /' >&2
  e2e_fail "$note: Orca never said anything matching '$pattern'"
}

# tab_until NOTE PATTERN [TABS=10]: presses Tab until Orca names a focus matching PATTERN.
tab_until() {
  local note="$1" pattern="$2" tabs="${3:-10}" n
  for ((n = 0; n < tabs; n++)); do
    press Tab
    # Each Tab is said before the next one goes, so the steps cannot run together.
    hear "$note (Tab $((n + 1)))" '.*(push button|page tab|text)\.?' 40
    if since_mark | grep -qE -x -- "$pattern"; then
      HEARD="$(since_mark | grep -E -m 1 -x -- "$pattern")"
      return 0
    fi
  done
  e2e_fail "$note: $tabs presses of Tab never reached '$pattern'"
}

format='(GIF|PNG|JPEG|WEBP)'

# The window takes the focus (it may have taken it as it dropped down); Orca
# notices it.
MARK=0
xdotool windowactivate --sync "$WINDOW" 2>/dev/null || true
hear "the window is active" 'QUIB frame\.?' 60

# A tab chosen by its key: the focus goes to it, read as a page tab. (Whether
# Orca adds the description, "selected", depends on whether it handled the key
# before the program moved the focus; it is checked below on a Tab.)
press ctrl+3
hear "Ctrl+3" 'PUSH page tab\.?'

# A tab chosen by Tab and Enter: an unchosen tab is not said to be selected until
# Enter chooses it.
press ctrl+1
hear "Ctrl+1" 'QUIB page tab\.?'
press Tab
hear "Tab to the next tab" 'STASH page tab\.?'
sleep 1 # Nothing more should come; what did is checked below.
since_mark | grep -qx 'selected\.\?' && e2e_fail "an unchosen tab was said to be selected"
# Enter: Orca 43 reads the focused tab again on the change of its state (its
# description, "selected", is read only when a tab gets the focus).
press Return
hear "Enter on the STASH tab" 'STASH page tab\.?'
press shift+Tab
hear "back to QUIB" 'QUIB page tab\.?'
press Tab
hear "Tab to the chosen STASH tab" 'STASH page tab\.?'
hear "the chosen STASH tab says it is selected" 'selected\.?'

# Tab reaches the deck's card, read with its number and format.
press ctrl+1
hear "back to QUIB" 'QUIB page tab\.?'
tab_until "Tab to the card" "QUIB [0-9]+, $format push button\\.?"
card="$(sed -E 's/^QUIB ([0-9]+),.*/\1/' <<<"$HEARD")"

# → keeps the card and says which one came up; ← skips that one.
press Right
hear "Right on the card" "Stashed QUIB $card\\. Next: QUIB [0-9]+, $format push button\\.?"
next="$(sed -E 's/^.*Next: QUIB ([0-9]+),.*/\1/' <<<"$HEARD")"
press Left
hear "Left on the card" "Skipped QUIB $next\\. Next: QUIB [0-9]+, $format push button\\.?"

# A push by address: the field is an editable text (not read only), the result is said.
newest_id="$(newest id)"
press ctrl+3
hear "Ctrl+3 again" 'PUSH page tab\.?'
tab_until "Tab to the address field" 'Image address.* text\.?'
grep -q 'read only' <<<"$HEARD" && e2e_fail "the address field is read as read only: $HEARD"
xdotool type --delay 20 -- "$SERVICE_URL/p/$newest_id"
press Return
hear "the push" 'notification PUSHED  #[0-9]+\.?'

# Ctrl+C on a log tile says what was copied.
press ctrl+4
hear "Ctrl+4" 'LOG page tab\.?'
tab_until "Tab to a tile" "QUIB [0-9]+, [^.]+ push button\\.?"
tile="$(sed -E 's/^QUIB ([0-9]+),.*/\1/' <<<"$HEARD")"
press ctrl+c
hear "Ctrl+C on the tile" "notification COPIED  #$tile\\.?"

# Enter opens the item screen on its picture; Shift+F10 opens its sheet, a named
# dialog whose first row has the focus.
press Return
hear "the item screen" "QUIB $tile, [^.]+, [0-9]+ / [0-9]+\\+?\\. Actions push button\\.?"
press Tab
hear "Tab on the item screen" 'Back push button\.?'
# The neighbouring pages kept ready are out of the Tab chain: the next Tab goes
# round to this page's picture, not to another Back.
press Tab
hear "Tab round the item screen" "QUIB $tile, .*|Back push button\\.?"
grep -q '^Back' <<<"$HEARD" && e2e_fail "Tab reached another page's Back button"
press shift+F10
hear "the sheet" "Actions for QUIB $tile dialog"
hear "the sheet's first row" 'COPY MARKDOWN push button\.?'

echo "--- what Orca said:"
spoken | sed 's/^/    /'
quib_running || e2e_fail "quib exited"
echo "PASS: Orca said each tab, the card and each swipe, the messages, the item screen and its sheet"
