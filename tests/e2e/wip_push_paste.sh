#!/usr/bin/env bash
# Pushing from the desktop: a picture file copied to the clipboard and pasted onto the
# push tab is uploaded to the service, which then lists it first; an image address
# pasted the same way is submitted as a URL.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_service
start_quib
window="$(quib_window 20)" || e2e_fail "quib showed no window"
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 20

# hold_clipboard TEXT: a small Tk program owns the clipboard with TEXT until it is
# stopped, as a file manager or a browser would.
hold_clipboard() {
  local ready="$E2E_TMP/clipboard.ready"
  rm -f "$ready"
  python3 - "$1" "$ready" <<'PY' >"$E2E_TMP/clipboard.log" 2>&1 &
import sys, tkinter
root = tkinter.Tk()
root.withdraw()
root.clipboard_clear()
root.clipboard_append(sys.argv[1])
root.update()
open(sys.argv[2], "w").close()
root.mainloop()
PY
  E2E_PIDS+=($!)
  CLIPBOARD_PID=$!
  for _ in $(seq 1 100); do [ -f "$ready" ] && return 0; sleep 0.05; done
  e2e_fail "the clipboard helper did not start"
}
release_clipboard() { kill "$CLIPBOARD_PID" 2>/dev/null || true; }

# newest_id: the id of the first item of the service's listing.
newest_id() {
  curl -sf "$SERVICE_URL/api/list?page=1&per_page=1" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["items"][0]["id"])'
}

# The PUSH tab: third of four in the bar's centred row at the bottom of the window.
eval "$(xdotool getwindowgeometry --shell "$window")"
row=$((WIDTH - 40 < 480 ? WIDTH - 40 : 480))
click_in_window $(((WIDTH - row) / 2 + row * 5 / 8)) $((HEIGHT - 36))
sleep 0.5

paste() {
  xdotool windowfocus --sync "$(quib_window)" 2>/dev/null || true
  key_in_window ctrl+v
}

# 1. A picture file: the very bytes arrive and the service lists it first.
sample="$(ls "$(dirname "$0")"/../../tools/refservice/samples/*.gif | head -n 1)"
picture="$E2E_TMP/pasted picture.gif"
cp "$sample" "$picture"
before="$(newest_id)"
hold_clipboard "file://$picture"
paste
wait_for_log $'^POST\t/api/upload\t' 20
release_clipboard
for _ in $(seq 1 100); do [ "$(newest_id)" != "$before" ] && break; sleep 0.05; done
uploaded="$(newest_id)"
[ "$uploaded" != "$before" ] || e2e_fail "the service lists no new item after the upload"
curl -sf "$SERVICE_URL/p/$uploaded" -o "$E2E_TMP/stored.gif" || e2e_fail "no picture behind #$uploaded"
cmp -s "$picture" "$E2E_TMP/stored.gif" || e2e_fail "the stored picture differs from the file"
# The pushed item is shown as the result, so its picture is fetched.
wait_for_log $'^GET\t/p/'"$uploaded"$'\t' 20

# 2. An image address: submitted as it was copied, without the spaces around it.
hold_clipboard "  $SERVICE_URL/p/$uploaded  "
paste
wait_for_log $'^POST\t/api/submit\t' 20
release_clipboard
for _ in $(seq 1 100); do [ "$(newest_id)" != "$uploaded" ] && break; sleep 0.05; done
[ "$(newest_id)" != "$uploaded" ] || e2e_fail "the submitted address made no new item"

assert_api_user_agent
quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: pasted file uploaded, pasted address submitted"
