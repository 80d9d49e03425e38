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
source "$(dirname "$0")/wl_lib.sh"
wl_init "$@"
[ -x "$E2E_BUILD/bin/quib-drop-target" ] || e2e_fail "no quib-drop-target in $E2E_BUILD/bin"
start_sway
start_input
start_service
# No X tray host here: the program meets the panel, or none, over D-Bus.
TRAY_PID=none

# What the program logs of the clicks and drags it takes, and nothing else unless
# something is wrong: every other line it prints counts as a warning.
export QT_LOGGING_RULES="quib.state.debug=true"
export QT_MESSAGE_PATTERN="%{category} %{type}: %{message}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"

first="$(curl -sf -A e2e-script "$SERVICE_URL/api/list?page=1&per_page=1" |
  python3 -c 'import json,sys; i=json.load(sys.stdin)["items"][0]; print(i["id"], i["image_url"], i["markdown"])')"
read -r id image_url markdown <<<"$first"
curl -sf -A e2e-script "$image_url" -o "$E2E_TMP/served" || e2e_fail "no picture behind #$id"

# --- Window mode: no StatusNotifierItem host on the bus yet -------------------------
start_quib
wait_view "$QUIB_PID" focused 40 || e2e_fail "window mode: no focused window"
sleep 2
wl_screenshot window-mode
# Its one notice: that it runs as an ordinary window.
no_tray='^default warning: quib: no system tray; QUIB runs as an ordinary window$'
[ -z "$(quib_warnings "$no_tray")" ] ||
  e2e_fail "window mode: the program warned: $(quib_warnings "$no_tray")"
stop_quib
e2e_note "window mode: the window showed focused (${VIEW_W}x${VIEW_H}), no warnings"

# --- Tray mode ------------------------------------------------------------------------
start_waybar
# The drop target, a Wayland window of our own; tiled, it fills the screen behind the panel.
DROP_OUT="$E2E_TMP/dropped"
"$E2E_BUILD/bin/quib-drop-target" "$DROP_OUT" >"$E2E_TMP/drop-target.log" 2>&1 &
E2E_PIDS+=($!)
DROP_PID=$!
wait_view "$DROP_PID" shown 20 || e2e_fail "the drop target showed no window"

: >"$E2E_TMP/quib.log"
start_quib
# The icon: the first thing in the bar that is not its background (the pointer kept
# away from the bar, which the screenshot shows).
input move 1200 600
icon_x="$(bar_icon_x 20)"
quib_running || e2e_fail "quib exited"
[ -n "$icon_x" ] || { wl_screenshot no-icon; e2e_fail "no icon in waybar's tray"; }
# It drops its window down at launch, floating at its own size.
wait_view "$QUIB_PID" focused 40 || { wl_screenshot launch; e2e_fail "tray mode: no window at launch"; }
[ "$VIEW_TYPE" = floating_con ] || e2e_fail "the panel is tiled ($VIEW_TYPE), not floating"
[ "${VIEW_W}x${VIEW_H}" = 420x760 ] || e2e_fail "the panel is ${VIEW_W}x${VIEW_H}, not its own 420x760"
[ -z "$(quib_warnings)" ] || e2e_fail "tray mode: the program warned: $(quib_warnings)"
# A click on the icon (waybar calls Activate) hides it, the next shows it focused.
input click "$icon_x" 15
wait_view "$QUIB_PID" hidden 10 || e2e_fail "Activate did not hide the window shown at launch"
input click "$icon_x" 15
wait_view "$QUIB_PID" focused 20 || { wl_screenshot activate; e2e_fail "Activate did not show the window focused"; }
[ "$VIEW_TYPE" = floating_con ] && [ "${VIEW_W}x${VIEW_H}" = 420x760 ] ||
  e2e_fail "shown again, the panel is $VIEW_TYPE ${VIEW_W}x${VIEW_H}"
WIN_X=$VIEW_X WIN_Y=$VIEW_Y WIN_W=$VIEW_W WIN_H=$VIEW_H
sleep 1
wl_screenshot tray-mode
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
wl_screenshot one-click
[ "$(opened)" -eq 1 ] || e2e_fail "a click on a tile opened the item $(opened) times"
[ "$(sheets)" -eq 0 ] || e2e_fail "a click on a tile opened the item's action sheet too"
input key escape
sleep 0.6
e2e_note "one click on a tile opened the item only"

# Ctrl+C on the focused first tile: the exact Markdown on the Wayland clipboard.
input key tab
input key ctrl+c
copied=""
for _ in $(seq 1 50); do
  copied="$(wl-paste -n -t text/plain 2>/dev/null || true)"
  [ "$copied" = "$markdown" ] && break
  sleep 0.1
done
[ "$copied" = "$markdown" ] || { wl_screenshot ctrl-c; e2e_fail "Ctrl+C put '$copied' on the clipboard, not '$markdown'"; }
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
type="$(python3 - "$E2E_TMP/served" <<'PY'
import sys
b = open(sys.argv[1], "rb").read()
print("image/gif" if b[:4] == b"GIF8" else "image/webp" if b[8:12] == b"WEBP"
      else "image/png" if b[:4] == b"\x89PNG" else "image/jpeg")
PY
)"
types=""
for _ in $(seq 1 100); do
  types="$(wl-paste -l 2>/dev/null || true)"
  grep -qx "$type" <<<"$types" && break
  sleep 0.1
done
grep -qx "$type" <<<"$types" || { wl_screenshot copy; e2e_fail "the clipboard offers no $type: $types"; }
wl-paste -n -t "$type" >"$E2E_TMP/copied" || e2e_fail "the clipboard gave no $type"
cmp -s "$E2E_TMP/copied" "$E2E_TMP/served" ||
  e2e_fail "the copied $type ($(stat -c %s "$E2E_TMP/copied") bytes) is not the served picture ($(stat -c %s "$E2E_TMP/served") bytes)"
if [ "$type" != image/png ]; then
  wl-paste -n -t image/png >"$E2E_TMP/copied.png" || e2e_fail "the clipboard gave no PNG"
  [ "$(head -c 4 "$E2E_TMP/copied.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] ||
    e2e_fail "the clipboard's image/png is not a PNG"
fi
e2e_note "COPY IMAGE offered the served $type: $(tr '\n' ' ' <<<"$types")"

# A drag from the tile into the drop target behind the panel.
wait_view "$QUIB_PID" focused 10 || e2e_fail "the window went away after COPY IMAGE"
input drag "$TILE_X" "$TILE_Y" 1150 450 24
for _ in $(seq 1 100); do [ -e "$DROP_OUT/dropped" ] && break; sleep 0.1; done
[ -e "$DROP_OUT/dropped" ] || { wl_screenshot drag; e2e_fail "nothing was dropped on the target"; }
grep -q "dragging out #$id" "$E2E_TMP/quib.log" || e2e_fail "the drag was not QUIB's"
[ "$(cat "$DROP_OUT/text")" = "$markdown" ] ||
  e2e_fail "the drop's text is '$(cat "$DROP_OUT/text")', not the Markdown '$markdown'"
dropped_file="$(head -n 1 "$DROP_OUT/files")"
case "$(basename "$dropped_file")" in quib-"$id".*) ;; *) e2e_fail "the dropped file is '$dropped_file'" ;; esac
cmp -s "$dropped_file" "$E2E_TMP/served" || e2e_fail "the dropped file is not the served picture"
e2e_note "a drag into a Wayland window delivered the Markdown and the file"

[ -z "$(quib_warnings)" ] || e2e_fail "the program warned: $(quib_warnings)"
quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: QUIB under sway: tray and window mode, activation, focus loss, floating panel, clipboard, drag"
