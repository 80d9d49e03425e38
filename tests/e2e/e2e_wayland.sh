#!/usr/bin/env bash
# QUIB in a real Wayland compositor (headless sway), driven by a virtual pointer and
# keyboard. Window mode: it starts without a warning and shows its window focused.
# Tray mode, with waybar as the StatusNotifierItem host: it starts without a warning;
# a click on the icon shows the window focused, floating at its own size, and a
# second click hides it; losing the focus hides it; a click on a tile opens the item
# only; Ctrl+C on a focused tile puts the Markdown on the Wayland clipboard, and so
# does a click on the icon right after it toggle the window; COPY IMAGE puts the
# served bytes under their own type; a drag from a tile into a Wayland window hands
# over the Markdown and the file.
source "$(dirname "$0")/wl_session.sh"
wl_session "$1"
start_service

# What the program logs of the clicks and drags it takes, and nothing else unless
# something is wrong: every other line it prints counts as a warning.
export QT_LOGGING_RULES="quib.state.debug=true"

read -r id image_url markdown <<<"$(newest id image_url markdown)"
curl -sf -A e2e-script "$image_url" -o "$E2E_TMP/served" || e2e_fail "no picture behind #$id"

# --- Window mode: no StatusNotifierItem host on the bus yet -------------------------
start_quib
wait_view "$QUIB_PID" focused 40 || e2e_fail "window mode: no focused window"
sleep 2
screenshot window-mode
# Its one notice: that it runs as an ordinary window.
no_tray='^default warning: quib: no system tray; QUIB runs as an ordinary window$'
[ -z "$(quib_warnings "$no_tray")" ] ||
  e2e_fail "window mode: the program warned: $(quib_warnings "$no_tray")"
stop_quib
e2e_note "window mode: the window showed focused (${VIEW_W}x${VIEW_H}), no warnings"

# --- Tray mode ------------------------------------------------------------------------
start_waybar
# The drop target, a Wayland window of our own; tiled, it fills the screen behind the panel.
start_drop_target

: >"$E2E_TMP/quib.log"
start_quib
# The icon: the first thing in the bar that is not its background (the pointer kept
# away from the bar, which the screenshot shows).
input move 1200 600
icon_x="$(bar_icon_x 20)"
quib_running || e2e_fail "quib exited"
[ -n "$icon_x" ] || { screenshot no-icon; e2e_fail "no icon in waybar's tray"; }
# It drops its window down at launch, floating at its own size.
wait_view "$QUIB_PID" focused 40 || { screenshot launch; e2e_fail "tray mode: no window at launch"; }
[ "$VIEW_TYPE" = floating_con ] || e2e_fail "the panel is tiled ($VIEW_TYPE), not floating"
# Its size follows the output's: 760 tall where the output leaves room for a panel
# beside it (48 px), shorter down to 680 where it does not.
PANEL_H=$((SCREEN_H - 48 > 760 ? 760 : SCREEN_H - 48 < 680 ? 680 : SCREEN_H - 48))
[ "${VIEW_W}x${VIEW_H}" = "420x$PANEL_H" ] ||
  e2e_fail "the panel is ${VIEW_W}x${VIEW_H}, not its own 420x$PANEL_H"
[ -z "$(quib_warnings)" ] || e2e_fail "tray mode: the program warned: $(quib_warnings)"
# A click on the icon (waybar calls Activate) hides it, the next shows it focused.
input click "$icon_x" 15
wait_view "$QUIB_PID" hidden 10 || e2e_fail "Activate did not hide the window shown at launch"
input click "$icon_x" 15
wait_view "$QUIB_PID" focused 20 || { screenshot activate; e2e_fail "Activate did not show the window focused"; }
[ "$VIEW_TYPE" = floating_con ] && [ "${VIEW_W}x${VIEW_H}" = "420x$PANEL_H" ] ||
  e2e_fail "shown again, the panel is $VIEW_TYPE ${VIEW_W}x${VIEW_H}"
WIN_X=$VIEW_X WIN_Y=$VIEW_Y WIN_W=$VIEW_W WIN_H=$VIEW_H
sleep 1
screenshot tray-mode
input click "$icon_x" 15
wait_view "$QUIB_PID" hidden 10 || e2e_fail "a second Activate did not hide the window"
e2e_note "tray mode: Activate showed the window focused, floating at ${WIN_W}x${WIN_H} at $WIN_X,$WIN_Y; a second hid it"

# Losing the focus to another window hides it.
input click "$icon_x" 15
wait_view "$QUIB_PID" focused 20 || e2e_fail "Activate did not show the window again"
input click 1200 500
wait_view "$QUIB_PID" hidden 10 || e2e_fail "losing the focus did not hide the window"
input click "$icon_x" 15
wait_view "$QUIB_PID" focused 20 || e2e_fail "Activate did not show the window after a focus loss"
e2e_note "focus loss hid the window"

# The LOG tab, and its newest item's picture shown.
input key ctrl+4
image_path="${image_url#"$SERVICE_URL"}"
wait_for_log $'^GET\t'"$image_path"$'\t' 20
sleep 1
TILE_X=$((WIN_X + 60)) TILE_Y=$((WIN_Y + 160))
opened() { grep -c "item screen at" "$E2E_TMP/quib.log" || true; }
sheets() { grep -c "actions of #" "$E2E_TMP/quib.log" || true; }

# One click on a tile opens the item, and only it.
input click "$TILE_X" "$TILE_Y"
for _ in $(seq 1 50); do [ "$(opened)" -ge 1 ] && break; sleep 0.1; done
sleep 1
screenshot one-click
[ "$(opened)" -eq 1 ] || e2e_fail "a click on a tile opened the item $(opened) times"
[ "$(sheets)" -eq 0 ] || e2e_fail "a click on a tile opened the item's action sheet too"
input key escape
sleep 0.6
e2e_note "one click on a tile opened the item only"

# Ctrl+C on the focused first tile: the exact Markdown on the Wayland clipboard.
input key tab
input key ctrl+c
wait_clipboard_text "$markdown" ||
  { screenshot ctrl-c; e2e_fail "Ctrl+C put '$CLIP_TEXT' on the clipboard, not '$markdown'"; }
# Right after a Ctrl shortcut a click on the icon still toggles the window.
input click "$icon_x" 15
wait_view "$QUIB_PID" hidden 10 || e2e_fail "after Ctrl+C a click on the icon did not hide the window"
input click "$icon_x" 15
wait_view "$QUIB_PID" focused 20 || e2e_fail "after Ctrl+C a click on the icon did not show the window"
e2e_note "Ctrl+C copied the Markdown; the icon still toggled the window after it"

# COPY IMAGE from the tile's sheet (a right click), the third of six rows.
: >"$E2E_TMP/sheet-mark"
input click "$TILE_X" "$TILE_Y" right
for _ in $(seq 1 50); do [ "$(sheets)" -ge 1 ] && break; sleep 0.1; done
sleep 0.6
input click $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H - 22 - 52 * 3 - 26))
expect_copied_picture "$E2E_TMP/served"
e2e_note "COPY IMAGE offered the served $COPIED_TYPE: $CLIP_TYPES"

# A drag from the tile into the drop target behind the panel.
wait_view "$QUIB_PID" focused 10 || e2e_fail "the window went away after COPY IMAGE"
input drag "$TILE_X" "$TILE_Y" 1150 450 24
expect_dropped "$id" "$markdown" "$E2E_TMP/served"
grep -q "dragging out #$id" "$E2E_TMP/quib.log" || e2e_fail "the drag was not QUIB's"
e2e_note "a drag into a Wayland window delivered the Markdown and the file"

[ -z "$(quib_warnings)" ] || e2e_fail "the program warned: $(quib_warnings)"
quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: QUIB under sway: tray and window mode, activation, focus loss, floating panel, clipboard, drag"
