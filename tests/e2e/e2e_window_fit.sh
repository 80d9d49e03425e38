#!/usr/bin/env bash
# The window fits the laptop screens people have. With a 24 px panel and its tray
# icon (trayer, XEmbed) at the top or at the bottom of a 1366x768 or a 1280x720
# screen, the window opens beside the panel, 4 px from the icon and clear of it,
# as tall as the room there allows (760 px where there is room, down to 680),
# wholly on the screen with its tab bar; a click on the icon still reaches it and
# hides the window. Checked by the window's real geometry on the X server.
# Each case runs on an X server of its own size. E2E_SHOTS=DIR keeps a screenshot
# of each case there.
source "$(dirname "$0")/x11_session.sh"

if [ -z "${E2E_FIT_CASE:-}" ]; then
  failed=""
  for fit_case in 1366x768:top 1366x768:bottom 1280x720:top 1280x720:bottom; do
    echo "== $fit_case"
    set +e
    E2E_FIT_CASE="$fit_case" bash "$0" "$@"
    rc=$?
    set -e
    [ "$rc" -eq 77 ] && exit 77
    [ "$rc" -eq 0 ] || failed="$failed $fit_case"
  done
  [ -z "$failed" ] || { echo "FAIL: the window did not fit:$failed" >&2; exit 1; }
  echo "PASS: the window fits beside a top or bottom panel on 1366x768 and 1280x720"
  exit 0
fi

SCREEN="${E2E_FIT_CASE%%:*}"
EDGE="${E2E_FIT_CASE##*:}"
x11_session "$1" --screen "$SCREEN" --tray "$EDGE"

start_service
start_quib
wait_tray_windows 30
# Dropped down at launch; should that change, a click on the icon shows it.
if ! wait_visible "$PANEL"; then
  click_icon 1
  wait_visible "$PANEL" || e2e_fail "the window did not show"
fi
sleep 0.5

# What the window must be, from where the icon is: beside it, as tall as the room.
x_geometry "$ICON" I
x_geometry "$PANEL" W
e2e_note "screen ${SCREEN}, panel at the $EDGE; icon $I_X,$I_Y ${I_WIDTH}x$I_HEIGHT;" \
  "window $W_X,$W_Y ${W_WIDTH}x$W_HEIGHT"
if [ "$EDGE" = top ]; then
  want_y=$((I_Y + I_HEIGHT + 4))
  room=$((SCREEN_H - want_y))
else
  room=$((I_Y - 4))
fi
want_height=$((room < 760 ? room : 760))
[ "$want_height" -ge 680 ] || e2e_fail "test set-up: the room ($room px) is below the smallest window"
[ "$EDGE" = top ] || want_y=$((I_Y - 4 - want_height))
want_x=$(((I_X * 2 + I_WIDTH - 420) / 2))
[ "$want_x" -le $((SCREEN_W - 420)) ] || want_x=$((SCREEN_W - 420))
[ "$want_x" -ge 0 ] || want_x=0

[ "$W_WIDTH" -eq 420 ] || e2e_fail "window $W_WIDTH px wide, not 420"
[ "$W_HEIGHT" -eq "$want_height" ] || e2e_fail "window $W_HEIGHT px tall, not $want_height (the room)"
[ "$W_Y" -eq "$want_y" ] || e2e_fail "window top at $W_Y, not $want_y (4 px from the icon)"
d=$((W_X - want_x)); d=${d#-}
[ "$d" -le 1 ] || e2e_fail "window at x $W_X, not $want_x (centred on the icon, on the screen)"
[ "$W_Y" -ge 0 ] && [ $((W_Y + W_HEIGHT)) -le "$SCREEN_H" ] ||
  e2e_fail "the window is not wholly on the screen"
if [ "$EDGE" = top ]; then
  [ "$W_Y" -ge $((I_Y + I_HEIGHT)) ] || e2e_fail "the window covers the icon"
else
  [ $((W_Y + W_HEIGHT)) -le "$I_Y" ] || e2e_fail "the window covers the icon"
fi

# The picture to look at, once the window has drawn its screen (its tab bar at
# least, at its bottom edge): under the sanitizer build that can take a while.
drawn=""
for _ in $(seq 1 60); do
  screenshot "fit-$SCREEN-$EDGE"
  lit="$(convert "$E2E_TMP/fit-$SCREEN-$EDGE.png" -crop "${W_WIDTH}x60+$W_X+$((W_Y + W_HEIGHT - 60))" \
    -format '%[fx:maxima]' info: 2>/dev/null || echo 0)"
  if awk -v v="$lit" 'BEGIN { exit !(v > 0.2) }'; then drawn=1; break; fi
  sleep 0.5
done
[ -n "$drawn" ] || e2e_fail "nothing drawn at the window's bottom edge (its tab bar)"
if [ -n "${E2E_SHOTS:-}" ]; then
  mkdir -p "$E2E_SHOTS"
  cp "$E2E_TMP/fit-$SCREEN-$EDGE.png" "$E2E_SHOTS/" 2>/dev/null || true
fi

# The icon is still there to click: a click hides the window, the next brings it
# back at the same place and size.
click_icon 1
wait_hidden "$PANEL" || e2e_fail "a click on the icon did not hide the window"
click_icon 1
wait_visible "$PANEL" || e2e_fail "a second click on the icon did not show the window"
sleep 0.3
x_geometry "$PANEL" A
[ "$A_X,$A_Y,$A_WIDTH,$A_HEIGHT" = "$W_X,$W_Y,$W_WIDTH,$W_HEIGHT" ] ||
  e2e_fail "shown again at $A_X,$A_Y ${A_WIDTH}x$A_HEIGHT"

stop_quib
echo "PASS: $SCREEN, panel at the $EDGE"
