#!/usr/bin/env bash
# Links from a second launch: `quib quib://<host>/i/<id>` hands the link to the
# running program and exits 0; the running program fetches that item and puts it
# on the deck. A second launch without a link only brings the window up. A
# running program that does not answer is never replaced by a second one.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"

start_service
start_quib_window
wait_for_log $'^GET\t/api/bot\t' 20

host="127.0.0.1"
id="$(grep -oE '"id": *[0-9]+' "$SERVICE_DATA"/*.json 2>/dev/null | head -n 1 | grep -oE '[0-9]+$' || true)"
id="${id:-3}"

second_launch() {
  local rc=0
  timeout 10 "$E2E_BUILD/bin/quib" "$@" >>"$E2E_TMP/second.log" 2>&1 || rc=$?
  echo "$rc"
}

rc="$(second_launch "quib://$host/i/$id")"
[ "$rc" -eq 0 ] || e2e_fail "the second launch exited with $rc"
wait_for_log $'^GET\t/api/item/'"$id"$'\t' 15
quib_running || e2e_fail "the running quib exited"

# A link with "www." and capitals in the host names the item too.
rc="$(second_launch "https://WWW.$host/i/$id?ref=x")"
[ "$rc" -eq 0 ] || e2e_fail "the second launch (https) exited with $rc"
wait_for_log $'^GET\t/api/item/'"$id"$'\t' 15 2

# A link to another host opens nothing, and the second launch still exits 0.
rc="$(second_launch "quib://example.org/i/999")"
[ "$rc" -eq 0 ] || e2e_fail "the second launch (other host) exited with $rc"
# A reopen request: no link at all.
rc="$(second_launch)"
[ "$rc" -eq 0 ] || e2e_fail "the reopen launch exited with $rc"
sleep 0.5
refute_log $'^GET\t/api/item/999\t' "a link to another host was opened"
quib_running || e2e_fail "the running quib exited"

# A running program that cannot answer (stopped here, busy in real life) is never
# replaced: the second launch waits, gives up with a message and exits 1, and
# the link it brought is opened once the program runs again.
before="$(log_count $'^GET\t/api/item/'"$id"$'\t')"
kill -STOP "$QUIB_PID"
rc=0
timeout 40 "$E2E_BUILD/bin/quib" "quib://$host/i/$id" >"$E2E_TMP/stalled.log" 2>&1 || rc=$?
kill -CONT "$QUIB_PID"
[ "$rc" -eq 1 ] || e2e_fail "the launch beside a stopped instance exited with $rc: $(cat "$E2E_TMP/stalled.log")"
grep -q "already running" "$E2E_TMP/stalled.log" ||
  e2e_fail "no message from the launch beside a stopped instance: $(cat "$E2E_TMP/stalled.log")"
wait_for_log $'^GET\t/api/item/'"$id"$'\t' 15 $((before + 1))
quib_running || e2e_fail "the running quib exited"
rc="$(second_launch)"
[ "$rc" -eq 0 ] || e2e_fail "the reopen launch after the stop exited with $rc"

stop_quib
echo "PASS: links from a second launch reach the running program"
