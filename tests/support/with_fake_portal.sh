#!/usr/bin/env bash
# with_fake_portal.sh COMMAND...: runs COMMAND with the fake file chooser portal on
# the session bus (run it under dbus-run-session); QUIB_FAKE_PORTAL_DIR names the
# portal's folder (its "answer" and "calls.log").
set -euo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/quib-portal.XXXXXX")"
/usr/bin/python3 "$(dirname "$0")/fake_file_chooser_portal.py" "$dir" >"$dir/out" &
portal=$!
trap 'kill "$portal" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 1 200); do
  grep -q ready "$dir/out" 2>/dev/null && break
  kill -0 "$portal" 2>/dev/null || { echo "the fake portal did not start" >&2; exit 1; }
  sleep 0.05
done
QUIB_FAKE_PORTAL_DIR="$dir" "$@" && rc=0 || rc=$?
[ -z "${QUIB_PORTAL_DEBUG:-}" ] || cat "$dir"/calls.log "$dir"/out >&2
exit $rc
