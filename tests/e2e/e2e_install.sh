#!/usr/bin/env bash
# Installing like a desktop application: `cmake --install` into a temporary
# prefix lays out the program, its private library, its manual page, changelog
# and copyright file, the desktop entry (valid, handling quib:// links), the
# hicolor icons and the AppStream metainfo (valid, with its licences);
# the installed program then starts, shows its tray item with the icon by its
# theme name under a StatusNotifierItem panel, and quits from its menu.
source "$(dirname "$0")/x11_session.sh"
x11_session "$1" --sni
e2e_need desktop-file-validate appstreamcli identify

prefix="$E2E_TMP/prefix"
cmake --install "$E2E_BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 \
  || { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }

id="$QUIB_APP_ID"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for file in "$prefix/bin/quib" "$desktop" "$metainfo" \
            "$prefix/share/man/man1/quib.1.gz" \
            "$prefix/share/doc/quib/copyright" "$prefix/share/doc/quib/changelog.gz" \
            "$prefix/share/icons/hicolor/scalable/apps/$id.svg" \
            "$prefix/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"; do
  [ -f "$file" ] || e2e_fail "not installed: ${file#$prefix/}"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || e2e_fail "no ${size} px icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || e2e_fail "the ${size} px icon is $(identify -format '%wx%h' "$png")"
done

# The desktop entry: valid, named by the id, the handler of quib:// links, with its icon.
desktop-file-validate "$desktop" || e2e_fail "desktop-file-validate rejects $id.desktop"
grep -qx 'MimeType=x-scheme-handler/quib;' "$desktop" || e2e_fail "the desktop entry does not handle quib:// links"
grep -qx "Icon=$id" "$desktop" || e2e_fail "the desktop entry does not name the icon $id"
grep -qE '^Exec=.*/quib %u$' "$desktop" || e2e_fail "the desktop entry's Exec does not take a link"

# The metainfo: valid, with the same id and the entry as its launchable.
appstreamcli validate --no-net "$metainfo" >"$E2E_TMP/appstream.log" 2>&1 \
  || { cat "$E2E_TMP/appstream.log" >&2; e2e_fail "appstreamcli rejects the metainfo"; }
grep -q "<id>$id</id>" "$metainfo" || e2e_fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || e2e_fail "the metainfo does not launch $id.desktop"
# Software centres show the licences; the validator does not insist on them.
grep -q "<metadata_license>CC0-1.0</metadata_license>" "$metainfo" || e2e_fail "the metainfo names no metadata licence"
grep -q "<project_license>MIT</project_license>" "$metainfo" || e2e_fail "the metainfo names no project licence"

# The installed program runs from the prefix alone: nothing from the build.
ldd "$prefix/bin/quib" | grep -q "$E2E_BUILD" && e2e_fail "the installed program loads libraries from the build"
ldd "$prefix/bin/quib" | grep -q "not found" && e2e_fail "the installed program misses libraries: $(ldd "$prefix/bin/quib" | grep 'not found')"

# Started as the desktop would, with the prefix's icons in the data folders.
export XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
start_service
QUIB_PROGRAM="$prefix/bin/quib"
start_quib
wait_for_sni_item
wait_for_log $'^GET\t/api/bot\t'
item="$(sni item)"
e2e_note "item: $item"
json_is "$item" 'v["IconName"]' "\"$id\"" "the tray icon's theme name"
json_is "$item" 'v["Title"]' '"QUIB"' "the item's title"

menu_path="$(json_get "$item" 'v["Menu"]')"
sni click "$menu_path" "Quit QUIB"
expect_quit "Quit QUIB"
echo "PASS: installed into a prefix, validated, started and quit from its menu"
