#!/usr/bin/env bash
# QUIB beside Chromium, with a review site's comment box (the web components
# @github/file-attachment-element and @github/paste-markdown, from npm) and a plain
# textarea on a page served from 127.0.0.1. For an animated GIF, an animated WebP
# and a JPEG: COPY IMAGE then Ctrl+V in the box attaches the picture's own file
# where the box takes its type (the GIF and the JPEG, byte for byte as served, so
# every frame is kept) and the PNG of the first frame where it does not (the
# WebP); Ctrl+V in the plain textarea inserts nothing that names a local path; a
# drag of the stash tile onto the box attaches the picture's own file.
# Every observation is printed; the test fails at the end on any that is wrong.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1"
command -v chromium >/dev/null || e2e_skip "no chromium (tools/install-deps --test)"
command -v npm >/dev/null || e2e_skip "no npm (tools/install-deps --test)"
e2e_need xclip

# The components, installed once per build folder (never running their scripts).
MODULES="$E2E_BUILD/comment-box/node_modules"
if [ ! -f "$MODULES/@github/paste-markdown/dist/index.js" ] ||
  [ ! -f "$MODULES/@github/file-attachment-element/dist/index.umd.js" ]; then
  mkdir -p "$E2E_BUILD/comment-box"
  ( cd "$E2E_BUILD/comment-box" && echo '{"private": true}' >package.json &&
    timeout 120 npm install --ignore-scripts --no-audit --no-fund --cache "$E2E_BUILD/comment-box/npm-cache" \
      @github/file-attachment-element@3.2.0 @github/paste-markdown@1.5.3 ) >"$E2E_TMP/npm.log" 2>&1 ||
    e2e_skip "npm could not install the comment box's components: $(tail -n 3 "$E2E_TMP/npm.log" | tr '\n' ' ')"
fi

# Three items the seeded service holds (its samples in a fixed order): an
# animated GIF, a JPEG and an animated WebP.
start_service --seed-count 18
BOX="$E2E_TMP/box"
mkdir -p "$BOX"
e2e_bg box-server python3 "$E2E_DIR/comment_box/server.py" "$MODULES" "$BOX"
e2e_wait 5 test -s "$BOX/port" || e2e_fail "the page's server did not start: $(cat "$E2E_TMP/box-server.log")"
PAGE="http://127.0.0.1:$(cat "$BOX/port")/"
REPORTS="$BOX/reports"
: >"$REPORTS"
# wait_report KIND SECONDS [FIELD=VALUE...]: the first such report after $MARK.
wait_report() { python3 "$E2E_DIR/comment_box/reports.py" "$REPORTS" "$MARK" "$@"; }
mark() { MARK="$(wc -l <"$REPORTS")"; }
json() { python3 -c 'import json,sys; r=json.loads(sys.argv[1]); print(eval(sys.argv[2]))' "$1" "$2"; }

# Chromium on the left half of the screen, QUIB's window drops down on the right.
mark
e2e_bg chromium chromium --no-sandbox --disable-gpu --disable-background-networking \
  --disable-component-update --disable-sync --no-first-run --no-default-browser-check \
  --password-store=basic --user-data-dir="$E2E_TMP/chromium" --window-position=0,40 \
  --window-size=700,740 --app="$PAGE"
CHROMIUM_PID=$BG_PID
wait_report ready 40 >/dev/null || {
  screenshot chromium
  kill -0 "$CHROMIUM_PID" 2>/dev/null || e2e_skip "chromium cannot start here: $(tail -n 3 "$E2E_TMP/chromium.log" | tr '\n' ' ')"
  e2e_fail "chromium shows no page: $(tail -n 5 "$E2E_TMP/chromium.log" | tr '\n' ' ')"
}

# The program logs the actions it opens and each picture it shows.
export QT_LOGGING_RULES="quib.state.debug=true;quib.image.debug=true"
start_quib_window
wait_for_log $'^GET\t/api/bot\t' 20

FAILURES=()
check() { # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then e2e_note "$1: $3"; else
    e2e_note "$1: $3 (WRONG, expected $2)"; FAILURES+=("$1: got '$3', expected '$2'"); fi
}
second_launch() { timeout 10 "$E2E_BUILD/bin/quib" "$@" >>"$E2E_TMP/second.log" 2>&1 || true; }
# show_quib: the window up (a second launch with no link asks for it), its geometry in WIN_*.
show_quib() {
  for _ in 1 2 3; do
    main_window_shown && break
    second_launch
    sleep 0.5
  done
  main_window_shown || e2e_fail "the window does not come up"
  use_main_window
}
# focus_field FIELD: Chromium's window takes the focus (QUIB's hides) and the page
# focuses FIELD; prints where the box is on the screen.
SERIAL=0
focus_field() {
  SERIAL=$((SERIAL + 1))
  echo "$1 $SERIAL" >"$BOX/focus"
  mark
  # A click on the page below its fields.
  xdotool mousemove 350 750 click 1
  local focused
  focused="$(wait_report focused 10 target="$1" serial="$SERIAL")" || e2e_fail "the page never focused $1"
  BOX_X="$(json "$focused" 'r["box"]["x"]')" BOX_Y="$(json "$focused" 'r["box"]["y"]')"
}
sha() { sha256sum "$1" | cut -d' ' -f1; }

for id in 14 16 18; do
  curl -sf -A e2e-script "$SERVICE_URL/api/item/$id" >"$E2E_TMP/item-$id.json" || e2e_fail "no item #$id"
  image_url="$(json "$(cat "$E2E_TMP/item-$id.json")" 'r["item"]["image_url"]')"
  curl -sf -A e2e-script "$image_url" -o "$E2E_TMP/served-$id" || e2e_fail "no picture behind #$id"
  served="$(sha "$E2E_TMP/served-$id")"
  type="$(picture_type "$E2E_TMP/served-$id")" ext="${type#image/}"
  [ "$ext" != jpeg ] || ext=jpg
  e2e_note "#$id: $type, $(identify "$E2E_TMP/served-$id" | wc -l) frame(s), sha256 $served"

  # COPY IMAGE: the link puts the item on the deck, a right click on the card opens
  # its actions, COPY IMAGE is the third of six rows.
  second_launch "quib://127.0.0.1/i/$id"
  wait_for_log $'^GET\t/api/item/'"$id"$'\t' 15
  show_quib
  sleep 1.5
  actions_before="$(quib_said "actions of #$id")"
  xdotool mousemove $((WIN_X + WIN_W / 2)) $((WIN_Y + WIN_H / 2)) click 3
  wait_grows 3 "$actions_before" quib_said "actions of #$id" ||
    { screenshot "deck-$id"; e2e_fail "a right click on the card did not open #$id's actions"; }
  sleep 0.6
  xdotool mousemove $((WIN_X + WIN_W / 4)) $((WIN_Y + WIN_H - 22 - 52 * 3 - 26)) click 1
  wait_clipboard_offers "$type" || { screenshot "copy-$id"; e2e_fail "COPY IMAGE of #$id put no $type on the clipboard"; }
  clipboard_get image/png >"$E2E_TMP/png-$id" 2>/dev/null || true
  e2e_note "#$id: the clipboard offers $CLIP_TYPES"

  # Ctrl+V in the comment box: the picture's own file where the box takes its
  # type, else the PNG of the first frame.
  focus_field comment
  xdotool key ctrl+v
  if [ "$type" = image/webp ]; then
    want_name=image.png want_type=image/png want_sha="$(sha "$E2E_TMP/png-$id")"
  else
    want_name="quib-$id.$ext" want_type=$type want_sha=$served
  fi
  attached="$(wait_report attached 10 via=paste || echo '{"files": []}')"
  check "#$id COPY IMAGE, Ctrl+V in the box attaches" "1 $want_name $want_type $want_sha" \
    "$(json "$attached" '" ".join([str(len(r["files"]))] + [r["files"][0][k] for k in ("name", "type", "sha256")] if r["files"] else ["0"])')"
  pasted="$(wait_report pasted 5 target=comment || echo '{}')"
  e2e_note "#$id: the box's paste offered $(json "$pasted" 'r.get("types")') and kept text '$(json "$pasted" 'r.get("value")')'"

  # Ctrl+V in the plain textarea: nothing that names a file of this machine.
  focus_field plain
  xdotool key ctrl+v
  pasted="$(wait_report pasted 10 target=plain || echo '{}')"
  value="$(json "$pasted" 'r.get("value")')"
  names_path=no
  case "$value" in *file:* | */* | *quib-*) names_path=yes ;; esac
  check "#$id COPY IMAGE, Ctrl+V in a plain textarea names a local path" no "$names_path"
  e2e_note "#$id: the textarea holds '$value' (offered $(json "$pasted" 'r.get("types")'))"

  # A drag of the stash's first tile (the copy put the item there) onto the box.
  # A tile drags the file only once its picture shows.
  focus_field comment
  show_quib
  sleep 0.5
  shown_before="$(quib_said "$image_url shown")"
  xdotool key --window "$WINDOW" ctrl+2
  wait_grows 10 "$shown_before" quib_said "$image_url shown" || true
  sleep 0.3
  TILE_X=$((WIN_X + 60)) TILE_Y=$((WIN_Y + 160))
  mark
  xdotool mousemove "$TILE_X" "$TILE_Y" mousedown 1
  for step in $(seq 1 12); do
    xdotool mousemove $((TILE_X + (BOX_X - TILE_X) * step / 12)) $((TILE_Y + (BOX_Y - TILE_Y) * step / 12))
    sleep 0.1
  done
  sleep 0.5
  xdotool mouseup 1
  attached="$(wait_report attached 10 via=drop || echo '{"files": []}')"
  check "#$id drag onto the box attaches" "1 quib-$id.$ext $type $served" \
    "$(json "$attached" '" ".join([str(len(r["files"]))] + [r["files"][0][k] for k in ("name", "type", "sha256")] if r["files"] else ["0"])')"
  screenshot "after-$id"
done

quib_running || e2e_fail "quib exited"
stop_quib
[ ${#FAILURES[@]} -eq 0 ] || e2e_fail "$(printf '%s; ' "${FAILURES[@]}")"
echo "PASS: in Chromium's comment box COPY IMAGE pastes the GIF and the JPEG as themselves and the WebP as its PNG, a plain textarea gets no path, and a drag attaches each file"
