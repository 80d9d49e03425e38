#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: tools/package builds the
# .deb (a Release build with the distribution's hardening), and lintian on it
# reports no error and no warning, no missing hardening (fortify, stack
# protector, RELRO, bind-now, PIE) and no binary left with sections a user never
# needs (the overrides the package ships are checked too: each still
# matches a finding). The package's changelog names the version it is, and every font the
# program carries has its licence in the copyright file.
#   tests/package/package_deb.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd)"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in lintian dpkg-deb dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps --test)"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/quib-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$source_dir/tools/package" >"$work/package.log" 2>&1 || { tail -n 60 "$work/package.log" >&2; fail "tools/package failed"; }
deb="$(tail -n 1 "$work/package.log")"
[ -f "$deb" ] || { tail -n 20 "$work/package.log" >&2; fail "tools/package named no .deb (last line: $deb)"; }
echo "-- package: $deb"

# Info tags are shown too: the hardening and stripping checks are reported at
# that level. Lintian's own failure (not a finding) fails the test.
lintian --display-info --fail-on none "$deb" >"$work/lintian.log" 2>"$work/lintian.err" \
  || { cat "$work/lintian.err" "$work/lintian.log" >&2; fail "lintian could not check the package"; }
cat "$work/lintian.log"
bad="$(grep -E '^[EW]: |: hardening-no-|: binary-has-unneeded-section|: unused-override|: mismatched-override' "$work/lintian.log" || true)"
[ -z "$bad" ] || fail "lintian reports:
$bad"

# Lintian cannot see fortification in a binary whose fortifiable calls all have
# sizes known only at run time (the package overrides that one verdict for the
# app library), so the build's own record says it: every compile of the
# package's build used the distribution's fortify and stack-protector flags.
commands="$(dirname "$deb")/compile_commands.json"
[ -f "$commands" ] || fail "no compile_commands.json beside the package"
unhardened="$(/usr/bin/python3 - "$commands" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    command = entry.get("command", " ".join(entry.get("arguments", [])))
    if "-D_FORTIFY_SOURCE=" not in command or "-fstack-protector-strong" not in command:
        print(entry["file"])
PY
)"
[ -z "$unhardened" ] || fail "compiled without the hardening flags: $unhardened"

# The changelog's newest entry is this package's version.
dpkg-deb -x "$deb" "$work/root"
version="$(dpkg-deb -f "$deb" Version)"
changelog_version="$(zcat "$work/root/usr/share/doc/quib/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is $changelog_version, the package $version"

# Every bundled font is named by a Files: paragraph of its own (not just the
# catch-all for our own work).
copyright="$work/root/usr/share/doc/quib/copyright"
patterns="$(sed -n 's/^Files: *//p' "$copyright" | tr ' ' '\n' | grep -vx '\*' || true)"
for font in "$source_dir"/app/fonts/*.otf "$source_dir"/app/fonts/*.ttf "$source_dir"/app/fonts/*.woff2; do
  [ -e "$font" ] || continue
  relative="${font#"$source_dir"/}"
  covered=""
  while read -r pattern; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [ -n "$pattern" ] && [[ "$relative" == $pattern ]] && covered=1
  done <<<"$patterns"
  [ -n "$covered" ] || fail "the copyright file gives no licence for $relative"
done
echo "PASS: lintian finds nothing to report against $(basename "$deb")"
