#!/usr/bin/env bash
# The tray as a StatusNotifierItem panel sees it, on a private session bus with
# our own panel (sni_panel.py) and no XEmbed tray: the item registers with the
# title QUIB and its pictures, its menu is exported over dbusmenu (Open QUIB,
# separator, Start at Login, separator, Quit QUIB), Activate toggles the window
# and drops it by the pointer (the panel gives no icon geometry), ContextMenu
# shows the menu without touching the window, and the menu's entries work.
source "$(dirname "$0")/x11_session.sh"
# No XEmbed tray here: the StatusNotifierItem is the only way in.
x11_session "$1" --sni

start_service
start_quib
wait_for_sni_item

# --- what the panel draws ---------------------------------------------------
item="$(sni item)"
e2e_note "item: $item"
json_is "$item" 'v["Title"]' '"QUIB"' "the item's title"
json_is "$item" 'v["ToolTipTitle"]' '"QUIB"' "the item's tool tip"
json_is "$item" 'v["Status"]' '"Active"' "the item's status"
json_is "$item" 'v["ItemIsMenu"]' 'false' "whether a click means the menu"
for size in 16 22 24 32 48 64; do
  json_is "$item" "v['IconPixmapSizes'].count([$size, $size])" '1' "a ${size} px picture"
done
menu_path="$(json_get "$item" 'v["Menu"]')"
[ "$menu_path" != "/NO_DBUSMENU" ] || e2e_fail "the item exports no menu"

menu="$(sni menu "$menu_path")"
e2e_note "menu: $menu"
json_is "$menu" '[[e["type"], e["label"].replace("_", "")] for e in v]' \
  '[["standard", "Open QUIB"], ["separator", ""], ["standard", "Start at Login"], ["separator", ""], ["standard", "Quit QUIB"]]' \
  "the menu's entries"
json_is "$menu" '[e["toggle-type"] for e in v if e["label"] == "Start at Login"]' '["checkmark"]' \
  "Start at Login's check mark"
json_is "$menu" '[e["toggle-state"] for e in v if e["label"] == "Start at Login"]' '[0]' \
  "Start at Login before it is chosen"
json_is "$menu" '[e["shortcut"] for e in v if e["label"] == "Quit QUIB"]' '[[["Control", "Q"]]]' \
  "Quit QUIB's shortcut"

# --- Activate: toggles the window, by the pointer -----------------------------
# At launch the window drops down once; hide it first with a click.
wait_main_window >/dev/null || e2e_fail "quib showed no window at launch"
hide_panel || e2e_fail "Activate did not hide the window"

# check_by_pointer X Y: where the window lands for a click with the pointer there
# (a 420 x 760 window on the 1280 x 800 screen; no panel reserves space here).
check_by_pointer() {
  activate_at "$1" "$2"
  panel="$(wait_main_window)" || e2e_fail "Activate at $1,$2 did not show the window"
  sleep 0.3
  x_geometry "$panel" W
  e2e_note "pointer $1,$2: window at $W_X,$W_Y ${W_WIDTH}x$W_HEIGHT"
  [ "$W_X" -eq "$3" ] && [ "$W_Y" -eq "$4" ] || e2e_fail "pointer $1,$2: window at $W_X,$W_Y, not $3,$4"
  activate_at "$1" "$2"
  wait_main_window_hidden || e2e_fail "a second Activate did not hide the window"
}
check_by_pointer 1000 12 790 17   # panel on top: 4 px under the pointer, centred on it
check_by_pointer 1270 12 860 17   # right end: flush with the screen's right edge
check_by_pointer 640 790 430 26   # panel at the bottom: 4 px above the pointer

# --- ContextMenu: the menu at the pointer; the window is left alone ----------
xdotool mousemove 300 12
sni call ContextMenu 300 12
popup="$(quib_window 10)" || e2e_fail "ContextMenu showed no menu"
x_geometry "$popup" M
[ "$M_WIDTH" -lt 360 ] || e2e_fail "ContextMenu showed the window, not the menu"
e2e_note "menu at $M_X,$M_Y"
[ "$M_X" -ge 280 ] && [ "$M_X" -le 320 ] || e2e_fail "the menu is not at the pointer (x $M_X)"
xdotool key Escape
sleep 0.3
main_window_shown && e2e_fail "ContextMenu showed the window"

# --- the menu's entries, chosen as the panel would --------------------------
sni click "$menu_path" "Start at Login"
entry="$XDG_CONFIG_HOME/autostart/$QUIB_APP_ID.desktop"
e2e_wait 2 test -f "$entry" || e2e_fail "Start at Login wrote no $entry"
grep -qx "Exec=$E2E_BUILD/bin/quib --background" "$entry" ||
  e2e_fail "the autostart entry does not start this program quietly: $(cat "$entry")"
json_is "$(sni menu "$menu_path")" '[e["toggle-state"] for e in v if e["label"] == "Start at Login"]' '[1]' \
  "Start at Login once chosen"
sni click "$menu_path" "Start at Login"
e2e_wait 2 test ! -f "$entry" || e2e_fail "Start at Login chosen again left $entry"

xdotool mousemove 700 12
sni click "$menu_path" "Open QUIB"
wait_main_window >/dev/null || e2e_fail "Open QUIB did not show the window"
screenshot sni-open

sni click "$menu_path" "Quit QUIB"
expect_quit "Quit QUIB"

# --- started at login: up in the tray, the window stays away ---------------------
# An entry an earlier version wrote (the program bare) gets the quiet start too.
printf '[Desktop Entry]\nType=Application\nName=QUIB\nExec=%s\n' "$E2E_BUILD/bin/quib" >"$entry"
: >"$SNI_ITEMS"
start_quib --background
wait_for_sni_item
# Where the window drops down, it does so as the item registers.
sleep 1
main_window_shown && { screenshot sni-quiet; e2e_fail "started with --background, the window dropped down"; }
grep -qx "Exec=$E2E_BUILD/bin/quib --background" "$entry" ||
  e2e_fail "the earlier autostart entry was not given the quiet start: $(cat "$entry")"
activate_at 1000 12
wait_main_window >/dev/null || e2e_fail "started quietly, Activate did not show the window"
e2e_note "started with --background: no window until the icon is clicked; the old entry rewritten"
stop_quib
echo "PASS: a StatusNotifierItem panel sees QUIB, its menu, and a window dropped by the pointer; a quiet start"
