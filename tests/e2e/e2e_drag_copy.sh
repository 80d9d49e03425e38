#!/usr/bin/env bash
# Getting a picture out of QUIB: COPY IMAGE on a log item puts the served bytes under
# their own type, a PNG of the first frame and the picture's file on the X
# clipboard (also as a text/uri-list where its type is one comment boxes take), and
# no text that names the file; dragging a log tile onto another program's window
# hands it the Markdown, the file and the HTML, while a click or a tiny jitter on a
# tile starts no drag at all.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"
e2e_need xclip convert

start_service
# The drop target first, so its window never takes the focus from QUIB's.
start_drop_target
# The program logs each drag it starts and how it ended, and each picture it shows.
export QT_LOGGING_RULES="quib.state.debug=true;quib.image.debug=true"
start_quib_window
show_main_window
# The drop target beside QUIB's window, on the wider side of the screen.
if [ "$WIN_X" -gt 400 ]; then xdotool windowmove "$DROP_WINDOW" 60 200; else
  xdotool windowmove "$DROP_WINDOW" $((WIN_X + WIN_W + 60)) 200; fi

# The newest item is the log's first tile, top left.
read -r id image_url markdown <<<"$(newest id image_url markdown)"
pictures_shown() { quib_said "$image_url shown"; }
shown_before="$(pictures_shown)"
click_tab 4 # LOG

# Wait until the tile shows its picture: a drag carries the file only of a picture
# on screen (a request sent is not enough; on a busy machine the drawing lags).
wait_grows 60 "$shown_before" pictures_shown || { screenshot log; e2e_fail "the log's first tile never showed #$id"; }
TILE_X=$((WIN_X + 60)) TILE_Y=$((WIN_Y + 160))
curl -sf -A e2e-script "$image_url" -o "$E2E_TMP/served" || e2e_fail "no picture behind #$id"

drags_started() { grep -c "dragging out #$id" "$E2E_TMP/quib.log" || true; }

# 1. A press that moves a few pixels, and a plain click, start no drag (each opens
# the item screen, closed again with Escape).
xdotool mousemove "$TILE_X" "$TILE_Y" mousedown 1 mousemove $((TILE_X + 2)) $((TILE_Y + 2)) \
  mousemove $((TILE_X + 3)) $((TILE_Y + 1)) mouseup 1
sleep 0.8
screenshot after-jitter
xdotool key Escape
sleep 0.6
xdotool mousemove "$TILE_X" "$TILE_Y" click 1
sleep 0.8
xdotool key Escape
sleep 0.6
[ "$(drags_started)" -eq 0 ] || e2e_fail "a click or a jitter on a tile started a drag"
[ ! -e "$DROP_OUT/entered" ] || e2e_fail "something reached the drop target without a drag"

# 2. A real drag onto the drop target, in steps as a hand moves.
x_geometry "$DROP_WINDOW" D
DROP_X=$((D_X + D_WIDTH / 2)) DROP_Y=$((D_Y + D_HEIGHT / 2))
xdotool mousemove "$TILE_X" "$TILE_Y" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
  xdotool mousemove $((TILE_X + (DROP_X - TILE_X) * step / 12)) $((TILE_Y + (DROP_Y - TILE_Y) * step / 12))
  sleep 0.1
done
sleep 0.5
xdotool mouseup 1
expect_dropped "$id" "$markdown" "$E2E_TMP/served"
[ "$(drags_started)" -eq 1 ] || e2e_fail "the drag was not logged as started once"
grep -qF "<img src=\"$image_url\" alt=\"QUIB #$id\">" "$DROP_OUT/html" ||
  e2e_fail "the drop's HTML is '$(cat "$DROP_OUT/html")'"
e2e_wait 3 grep -q "drag of #$id taken" "$E2E_TMP/quib.log" || e2e_fail "the program did not see its drag taken"
e2e_wait 3 stash_has_id "$id" || e2e_fail "the dropped item was not stashed"

# 3. COPY IMAGE from the tile's sheet (a long press), the third of six rows, clicked
# over a tile of the log's left column: the click is the sheet's alone, no item
# screen opens beneath it.
items_opened() { grep -c "item screen at" "$E2E_TMP/quib.log" || true; }
xdotool mousemove "$TILE_X" "$TILE_Y" mousedown 1
sleep 1.2
xdotool mouseup 1
sleep 0.6
grep -q "actions of #$id" "$E2E_TMP/quib.log" || e2e_fail "the long press opened no sheet"
opened_before="$(items_opened)"
xdotool mousemove $((WIN_X + WIN_W / 4)) $((WIN_Y + WIN_H - 22 - 52 * 3 - 26)) click 1
expect_copied_picture "$E2E_TMP/served"
type=$COPIED_TYPE
# No text: a paste into a text field or a terminal gets nothing, not a path of this
# machine (Qt announces text/plain beside a text/uri-list by itself; it answers empty).
for text in text/plain UTF8_STRING STRING TEXT COMPOUND_TEXT "text/plain;charset=utf-8"; do
  pasted="$(xclip -selection clipboard -t "$text" -o 2>/dev/null || true)"
  [ -z "$pasted" ] || e2e_fail "a paste as $text gives '$pasted'"
done
# The file, in the forms file managers paste from.
gnome="$(xclip -selection clipboard -t x-special/gnome-copied-files -o)"
[ "$(head -n 1 <<<"$gnome")" = copy ] || e2e_fail "x-special/gnome-copied-files is '$gnome'"
uri="$(sed -n 2p <<<"$gnome")"
[ "$(xclip -selection clipboard -t application/x-kde4-urilist -o | tr -d '\r' | head -n 1)" = "$uri" ] ||
  e2e_fail "application/x-kde4-urilist does not name $uri"
copied_file="$(python3 -c 'import sys, urllib.parse as u; print(u.unquote(u.urlparse(sys.argv[1]).path))' "$uri")"
cmp -s "$copied_file" "$E2E_TMP/served" || e2e_fail "the copied file '$copied_file' is not the served picture"
# And as a text/uri-list, which Chromium pastes as the file itself, for the types
# comment boxes take; a WebP goes without, so such a box gets its PNG.
uri_list="$(xclip -selection clipboard -t text/uri-list -o 2>/dev/null | tr -d '\r' || true)"
if [ "$type" = image/webp ]; then
  [ -z "$uri_list" ] || e2e_fail "a WebP copy offers the text/uri-list '$uri_list'"
else
  [ "$uri_list" = "$uri" ] || e2e_fail "the text/uri-list is '$uri_list', not '$uri'"
fi
sleep 0.5
[ "$(items_opened)" = "$opened_before" ] || { screenshot sheet-click; e2e_fail "the click on the sheet opened an item beneath it"; }

# 4. A press on the sheet (opened by a right click on the tile) that slides before
# it lets go, as a hand does. On COPY URL: let go on the row (sideways), the URL is
# copied; let go off it (down, onto the next row), nothing is, and the sheet stays.
# On the sheet's blank part above its rows, over the tiles: nothing happens. Beneath,
# no drag starts (any tile's) and no item opens.
page_url="$(curl -sf -A e2e-script "$SERVICE_URL/api/list?page=1&per_page=1" |
  python3 -c 'import json,sys; i=json.load(sys.stdin)["items"][0]; print(i.get("page_url") or sys.argv[1] + "/i/" + str(i["id"]))' "$SERVICE_URL")"
sheets_opened() { grep -c "actions of #$id" "$E2E_TMP/quib.log" || true; }
any_drags() { grep -c "dragging out #" "$E2E_TMP/quib.log" || true; }
drags_before="$(any_drags)" opened_before="$(items_opened)"
try=0
for slide in "row 30 0" "row 60 0" "row 0 30" "row 0 60" "blank 30 0" "blank 0 30" "blank 60 0" "blank 0 60"; do
  read -r on dx dy <<<"$slide"
  ROW_X=$((WIN_X + WIN_W / 4)) ROW_Y=$((WIN_Y + WIN_H - 22 - 52 * 4 - 26))
  # 20 px above the first row: the gap under the sheet's Markdown.
  [ "$on" = blank ] && ROW_Y=$((WIN_Y + WIN_H - 22 - 52 * 6 - 20))
  try=$((try + 1))
  printf 'before-%s' "$try" | xclip -selection clipboard
  sheets="$(sheets_opened)"
  xdotool mousemove "$TILE_X" "$TILE_Y" click 3
  wait_grows 5 "$sheets" sheets_opened || { screenshot "slide-$try"; e2e_fail "a right click opened no sheet"; }
  sleep 0.6 # the sheet slides up
  xdotool mousemove "$ROW_X" "$ROW_Y" mousedown 1
  steps=$(((dx > dy ? dx : dy) / 5))
  for step in $(seq 1 "$steps"); do
    xdotool mousemove $((ROW_X + dx * step / steps)) $((ROW_Y + dy * step / steps))
    sleep 0.02
  done
  xdotool mouseup 1
  want="before-$try"
  [ "$on" = row ] && [ "$dy" -eq 0 ] && want="$page_url"
  wait_clipboard_text "$want" 2 ||
    { screenshot "slide-$try"; e2e_fail "a press on the sheet ($on) slid by $dx,$dy left '$CLIP_TEXT' on the clipboard, not '$want'"; }
  sleep 0.5
  [ "$(any_drags)" = "$drags_before" ] || { screenshot "slide-$try"; e2e_fail "a press slid by $dx,$dy on the sheet ($on) started a drag beneath"; }
  [ "$(items_opened)" = "$opened_before" ] || e2e_fail "a press slid by $dx,$dy on the sheet ($on) opened an item beneath"
  if [ "$want" != "$page_url" ]; then
    xdotool key Escape # the sheet is still open
    sleep 0.5
  fi
done

quib_running || e2e_fail "quib exited"
stop_quib
echo "PASS: drag carried Markdown, HTML and file; COPY IMAGE offered $type, PNG and file and no text, and its click stayed on the sheet; no drag from a click; a press sliding on the sheet copied the URL only when let go on COPY URL, and dragged nothing beneath"
