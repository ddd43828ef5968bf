#!/usr/bin/env bash
# The installed folder as a desktop program: installed to and registered from a
# folder whose name needs escaping in a desktop entry ("Tom & Jerry 100%"), with
# the entries, the metainfo, the document type, the icons, the man pages and the
# completion of zettelhort-cli checked by the desktop's own tools.
# Usage: test_install.sh SOURCE_DIR BUILD_DIR BUILD_TYPE
set -euo pipefail
register="$1/packaging/register-desktop-entry.sh"
build=$2
build_type=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Clean means: no error, no warning, no hint.
validate_entry() {
  local report
  report=$(desktop-file-validate "$1" 2>&1) || true
  [ -z "$report" ] || fail "desktop-file-validate $1: $report"
}

# --- the entry's escaping, for names that need each rule
# folder name | its part of Exec (in quotes) | its part of Path, for a program in $work/<name>
while IFS='|' read -r name exec path; do
  entry="$work/entry.desktop"
  sh "$register" --entry "$work/$name" "$entry" || { fail "entry for '$name' refused"; continue; }
  validate_entry "$entry"
  grep -qxF "Exec=\"$work/$exec/zettelhort\" %f" "$entry" \
    || fail "Exec for '$name': $(grep '^Exec=' "$entry")"
  grep -qxF "Path=$work/$path" "$entry" || fail "Path for '$name': $(grep '^Path=' "$entry")"
done <<'CASES'
Tom & Jerry 100%|Tom & Jerry 100%%|Tom & Jerry 100%
a"b`c$d\e|a\\"b\\`c\\$d\\\\e|a"b`c$d\\e
Ölbild 'x' <y>;#|Ölbild 'x' <y>;#|Ölbild 'x' <y>;#
CASES
sh "$register" --entry "$work/line
break" "$work/broken.desktop" 2>/dev/null && fail "entry for a name with a line break written"
[ ! -e "$work/broken.desktop" ] || fail "a broken entry was left behind"

# --- install into the folder and look at what is there
folder="$work/Tom & Jerry 100%"
cmake --install "$build" --prefix "$folder" >/dev/null
for file in zettelhort zettelhort-cli zettelhort.1 zettelhort.desktop zettelhort.metainfo.xml \
            zettelhort-mime.xml zettelhort-cli.bash-completion register-desktop-entry.sh \
            icons/hicolor/scalable/apps/zettelhort.svg; do
  [ -e "$folder/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  icon="$folder/icons/hicolor/${size}x${size}/apps/zettelhort.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$icon")"
done
if [ "$build_type" = Release ]; then
  grep -qF -- 'program\-dir' "$folder/zettelhort-cli.1" || fail "zettelhort-cli.1 lacks the options"
  grep -qF 'Schlüsseldatei' "$folder/zettelhort-cli.1" || fail "zettelhort-cli.1 lost its umlauts"
fi
[ -z "$(find "$folder" -name '*.in')" ] || fail "templates installed: $(find "$folder" -name '*.in')"
validate_entry "$folder/zettelhort.desktop"
report=$(appstreamcli validate --no-net --pedantic "$folder/zettelhort.metainfo.xml" 2>&1) \
  || fail "appstreamcli: $report"

# --- register for a user of its own
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
unset BASH_COMPLETION_USER_DIR
"$folder/register-desktop-entry.sh" >/dev/null
data=$XDG_DATA_HOME
registered="$data/applications/de.zettelhort.zettelhort.desktop"
validate_entry "$registered"
grep -qxF 'Icon=zettelhort' "$registered" || fail "registered entry: $(grep '^Icon=' "$registered")"
grep -qxF "Exec=\"$folder%/zettelhort\" %f" "$registered" || fail "registered Exec: $(grep '^Exec=' "$registered")"
grep -qF 'application/x-zettelhort-document=de.zettelhort.zettelhort.desktop' \
  "$data/applications/mimeinfo.cache" || fail "the entry does not open the document type"
grep -qF 'application/x-zettelhort-document:*.vl' "$data/mime/globs2" || fail "*.vl is no document type"
[ -e "$data/icons/hicolor/48x48/apps/zettelhort.png" ] || fail "icon not in the user's theme"
grep -q 'Icon=.*Tom & Jerry 100%/icons' "$folder/zettelhort.desktop" || fail "folder entry not rewritten"

# --- completion of zettelhort-cli
completion="$data/bash-completion/completions/zettelhort-cli"
[ -e "$completion" ] || fail "completion not registered"
mkdir -p "$work/cwd/daten ordner" && touch "$work/cwd/bank.vl"
# words on the line (the last is completed) | the expected candidates
while IFS='|' read -r line expected; do
  got=$(cd "$work/cwd" && bash -c '
    source "$1"; eval "words=($2)"
    COMP_WORDS=(zettelhort-cli "${words[@]}"); COMP_CWORD=${#words[@]}
    _zettelhort_cli; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' _ "$completion" "$line")
  [ "$got" = "$expected" ] || fail "completion of '$line': '$got', expected '$expected'"
done <<'CASES'
""|entry heading import init passwd resolve show tree write
t|tree
entry ""|add remove rename
heading --yes r|remove rename
entry add A|
write --expect-digest b|
write b|bank.vl
show --d|--data-dir --digest --digest-only
resolve --k|--keep-copy --keep-original
--pro|--program-dir
show --r|--raw
import --d|--data-dir --delete
--data-dir d|daten ordner
--program-dir x tr|tree
show b|bank.vl
CASES

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
