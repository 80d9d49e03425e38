#!/usr/bin/env bash
# Start-up against the reference service: the program shows its window, asks the
# service for the total and the first cards, and the log's first page, every
# request with User-Agent quib-app; it then stops cleanly.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"

start_service
start_quib_window

# The deck: the total (one item per page), then random cards until four are queued.
wait_for_log $'^GET\t/api/list\\?page=1&per_page=1\t' 20
wait_for_log $'^GET\t/api/bot\t' 20 4
# The log screen is built with the others at start-up and asks for its first page.
wait_for_log $'^GET\t/api/list\\?page=1&per_page=30\t' 20
# The deck's first card is drawn: its picture is fetched from the service.
wait_for_log $'^GET\t/p/[0-9]+\t' 20

assert_api_user_agent
refute_log $'^(GET|POST)\t/api/(submit|upload)' "start-up pushed something"
quib_running || e2e_fail "quib exited during start-up"

stop_quib
quib_running && e2e_fail "quib did not stop on TERM"
echo "PASS: start-up requests"
