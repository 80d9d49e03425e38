# The StatusNotifierItem panel of the tests' own (sni_panel.py) and what it asks of
# the program's item, over the private session bus; x11_session --sni starts it.

SNI_PANEL="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sni_panel.py"
QUIB_APP_ID="app.quib.Quib"

# start_sni_panel: the watcher and host; items registered go to $SNI_ITEMS.
start_sni_panel() {
  /usr/bin/python3 -c 'import gi' 2>/dev/null || e2e_fail "python3-gi is missing (tools/install-deps --test)"
  SNI_ITEMS="$E2E_TMP/sni-items"
  rm -f "$SNI_ITEMS" "$SNI_ITEMS.ready"
  e2e_bg sni-panel /usr/bin/python3 "$SNI_PANEL" serve "$SNI_ITEMS"
  e2e_wait 5 test -s "$SNI_ITEMS.ready" && return 0
  cat "$E2E_TMP/sni-panel.log" >&2
  e2e_fail "the test panel did not take the watcher's name"
}

# wait_for_sni_item: sets SNI_BUS and SNI_PATH from the program's registration.
wait_for_sni_item() {
  for _ in $(seq 1 200); do
    if [ -s "$SNI_ITEMS" ]; then
      read -r SNI_BUS SNI_PATH <"$SNI_ITEMS"
      return 0
    fi
    quib_running || e2e_fail "quib exited before registering its item"
    sleep 0.05
  done
  e2e_fail "no StatusNotifierItem registered within 10 s"
}

# sni item | sni menu MENUPATH | sni call METHOD X Y | sni click MENUPATH LABEL
sni() {
  local command="$1"; shift
  case "$command" in
    item) /usr/bin/python3 "$SNI_PANEL" item "$SNI_BUS" "$SNI_PATH" ;;
    menu) /usr/bin/python3 "$SNI_PANEL" menu "$SNI_BUS" "$1" ;;
    call) /usr/bin/python3 "$SNI_PANEL" call "$SNI_BUS" "$SNI_PATH" "$@" ;;
    click) /usr/bin/python3 "$SNI_PANEL" click "$SNI_BUS" "$@" ;;
  esac || e2e_fail "the test panel could not '$command $*'"
}

# json_get JSON EXPRESSION: the value of a Python expression over the parsed
# JSON `v`; text as it is, anything else as JSON.
json_get() {
  /usr/bin/python3 -c 'import json, sys
v = json.loads(sys.argv[1]); r = eval(sys.argv[2])
print(r if isinstance(r, str) else json.dumps(r))' "$1" "$2"
}

# json_is JSON EXPRESSION EXPECTED WHAT: fails unless the value, as JSON, is EXPECTED.
json_is() {
  local got
  got="$(/usr/bin/python3 -c 'import json, sys
v = json.loads(sys.argv[1]); print(json.dumps(eval(sys.argv[2])))' "$1" "$2")"
  [ "$got" = "$3" ] || e2e_fail "$4: $got, not $3"
}

# activate_at X Y: the pointer to X,Y, then a click on the item as the panel
# reports one (Activate with the pointer's position).
activate_at() {
  xdotool mousemove "$1" "$2"
  sni call Activate "$1" "$2"
}

# hide_panel: clicks the item until the window is down (it drops down at launch).
hide_panel() {
  local i
  for i in 1 2 3; do
    main_window_shown || return 0
    activate_at 1000 12
    wait_main_window_hidden && return 0
  done
  return 1
}
