#!/usr/bin/env bash
# Pushing from the desktop: a picture file copied to the clipboard and pasted onto the
# push tab is uploaded to the service, which then lists it first; an image address
# pasted the same way is submitted as a URL; a picture far over the size rule is
# refused without being read whole.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"
e2e_need xclip

start_service
# Messages shown to the user are logged, so the test reads what the window says.
export QT_LOGGING_RULES="quib.state.debug=true"
start_quib_window
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 20

# hold_clipboard TYPE TEXT: xclip owns the X clipboard with TEXT offered as TYPE
# until it is stopped (or another owner takes over), as a file manager or a
# browser would. Ready once the clipboard reads back as TEXT.
hold_clipboard() {
  local type="$1" text="$2"
  printf '%s' "$text" >"$E2E_TMP/clipboard.in"
  e2e_bg clipboard xclip -quiet -selection clipboard -target "$type" -in "$E2E_TMP/clipboard.in"
  CLIPBOARD_PID=$BG_PID
  e2e_wait 5 _clipboard_reads "$type" "$text" || e2e_fail "the clipboard helper did not take the clipboard"
}
_clipboard_reads() { [ "$(clipboard_get "$1" 2>/dev/null || true)" = "$2" ]; }
release_clipboard() { kill "$CLIPBOARD_PID" 2>/dev/null || true; }

# own_clipboard TYPE SIZE [OPTIONS...]: clipboard_owner.py owns the clipboard with
# TYPE, as a misbehaving program would (see there); SENT is where it counts what it
# handed out.
own_clipboard() {
  SENT="$E2E_TMP/sent"
  rm -f "$SENT" "$SENT.ready" "$SENT.asked"
  e2e_bg clipboard /usr/bin/python3 "$E2E_DIR/clipboard_owner.py" "$1" "$2" "$SENT" "${@:3}"
  CLIPBOARD_PID=$BG_PID
  e2e_wait 5 test -e "$SENT.ready" || e2e_fail "the clipboard owner did not take the clipboard"
}

newest_id() { newest id; }

show_main_window
click_tab 3 # PUSH
sleep 0.5

# paste: Ctrl+V from the keyboard, into the window with the focus.
paste() {
  use_main_window
  keys ctrl+v
}
# confirm: nothing goes out before the user says yes; Return presses PUSH IT,
# which has the focus when the question appears.
confirm() {
  sleep 1
  refute_log "$1" "a paste was pushed before it was confirmed"
  xdotool key --clearmodifiers Return
}

# 1. A picture file copied in a file manager (a link list naming it): the very
# bytes arrive, the service lists it first and the result shows it.
sample="$(ls "$E2E_DIR"/../../tools/refservice/samples/*.gif | head -n 1)"
picture="$E2E_TMP/pasted picture.gif"
cp "$sample" "$picture"
before="$(newest_id)"
hold_clipboard text/uri-list "file://${picture// /%20}"
paste
confirm $'^POST\t/api/upload\tquib-app$'
has_request $'^POST\t/api/upload\tquib-app$' 20 || { screenshot paste-file; e2e_fail "no upload after pasting a file"; }
release_clipboard
for _ in $(seq 1 100); do [ "$(newest_id)" != "$before" ] && break; sleep 0.05; done
uploaded="$(newest_id)"
[ "$uploaded" != "$before" ] || e2e_fail "the service lists no new item after the upload"
# The pushed item is shown as the result, so the program fetches its picture
# (checked before this script fetches it too).
wait_for_log $'^GET\t/p/'"$uploaded"'[^0-9]' 20
curl -sf -A e2e-script "$SERVICE_URL/p/$uploaded" -o "$E2E_TMP/stored.gif" || e2e_fail "no picture behind #$uploaded"
cmp -s "$picture" "$E2E_TMP/stored.gif" || e2e_fail "the stored picture differs from the file"

# 2. A picture far over the 10 MB rule on the clipboard (a gigabyte, announced; then one
# that never ends and announces nothing): refused with a message after at most a
# little over 10 MB handed out, nothing pushed, and the window goes on working (the
# next paste, below, is taken).
huge_paste() {
  local messages
  own_clipboard image/png "$1"
  messages="$(grep -c "message: TOO BIG" "$E2E_TMP/quib.log" || true)"
  paste
  for _ in $(seq 1 400); do
    [ "$(grep -c "message: TOO BIG" "$E2E_TMP/quib.log" || true)" -gt "$messages" ] && break
    sleep 0.05
  done
  [ "$(grep -c "message: TOO BIG" "$E2E_TMP/quib.log" || true)" -gt "$messages" ] ||
    { screenshot huge-paste; e2e_fail "a $1-byte clipboard picture was not refused as too big"; }
  [ "$(cat "$SENT")" -le $((10 * 1024 * 1024 + 2 * 65536)) ] ||
    e2e_fail "QUIB took $(cat "$SENT") bytes of a $1-byte clipboard picture"
  release_clipboard
}
uploads="$(log_count $'^POST\t/api/upload\t')"
huge_paste $((1024 * 1024 * 1024))
huge_paste endless
sleep 1
[ "$(log_count $'^POST\t/api/upload\t')" = "$uploads" ] || e2e_fail "a refused paste was pushed"

# 3. A clipboard owner that offers a link list (with text beside it, or not) and then
# never answers, one that trickles a byte a second, one whose list never ends: the
# window goes on working while the paste waits (a refresh asked for meanwhile reaches
# the service at once; Qt's own clipboard read would hold the window's thread for
# seconds), and nothing is pushed.
hostile_owner_paste() {
  local lists pastes
  own_clipboard text/uri-list "$@"
  pastes="$(grep -c "paste: done" "$E2E_TMP/quib.log" || true)"
  paste
  e2e_wait 10 test -e "$SENT.asked" || e2e_fail "the paste never asked the clipboard owner ($*)"
  lists="$(log_count $'^GET\t/api/list\\?page=1&per_page=30\tquib-app$')"
  xdotool key --clearmodifiers ctrl+4 F5
  for _ in $(seq 1 60); do
    [ "$(log_count $'^GET\t/api/list\\?page=1&per_page=30\tquib-app$')" -gt "$lists" ] && break
    sleep 0.05
  done
  [ "$(log_count $'^GET\t/api/list\\?page=1&per_page=30\tquib-app$')" -gt "$lists" ] ||
    { screenshot hostile-owner; e2e_fail "the window did not answer while a clipboard owner ($*) held a paste"; }
  xdotool key --clearmodifiers ctrl+3
  # Gone, the owner answers nothing more; the paste then ends within its limits.
  release_clipboard
  for _ in $(seq 1 400); do
    [ "$(grep -c "paste: done" "$E2E_TMP/quib.log" || true)" -gt "$pastes" ] && break
    sleep 0.05
  done
  [ "$(grep -c "paste: done" "$E2E_TMP/quib.log" || true)" -gt "$pastes" ] ||
    e2e_fail "a paste from a clipboard owner ($*) never ended"
}
uploads="$(log_count $'^POST\t/api/(upload|submit)\t')"
hostile_owner_paste 100 --silent
hostile_owner_paste 100 --silent --offer UTF8_STRING
hostile_owner_paste 100000 --trickle 1 --offer UTF8_STRING
hostile_owner_paste endless --offer UTF8_STRING
sleep 1
[ "$(log_count $'^POST\t/api/(upload|submit)\t')" = "$uploads" ] || e2e_fail "a hostile clipboard was pushed"

# 4. An image address copied with blanks around it: submitted as a URL.
hold_clipboard UTF8_STRING "  $SERVICE_URL/p/$uploaded  "
paste
confirm $'^POST\t/api/submit\tquib-app$'
has_request $'^POST\t/api/submit\tquib-app$' 20 || { screenshot paste-url; e2e_fail "no submit after pasting an address"; }
release_clipboard
for _ in $(seq 1 100); do [ "$(newest_id)" != "$uploaded" ] && break; sleep 0.05; done
[ "$(newest_id)" != "$uploaded" ] || e2e_fail "the submitted address made no new item"

assert_api_user_agent
quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: pasted file uploaded, a 1 GB and an endless picture refused unread, silent, trickling and endless clipboard owners kept the window working, pasted address submitted"
