#!/usr/bin/env bash
# The installed folder as a desktop program: installed to and registered from a
# folder whose name needs escaping in a desktop entry ("Tom & Jerry 100%"), with
# the entries, the metainfo, the document type, the icons, the man pages and the
# completion of zettelhort-cli checked by the desktop's own tools.
# The entries are loaded by GLib as well, the man pages found by man, and the
# packed .tar.gz unpacked and registered where it lies.
# Usage: test_install.sh SOURCE_DIR BUILD_DIR BUILD_TYPE
set -euo pipefail
source_dir=$1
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

# What a GNOME desktop sees: GLib loads the entry, or refuses it.
glib_loads() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
try:
    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:
    info = None
sys.exit(0 if info is not None else 1)
PY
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
for file in zettelhort zettelhort-cli zettelhort.1 zettelhort-cli.1 zettelhort.desktop zettelhort.metainfo.xml README.md \
            zettelhort-mime.xml zettelhort-cli.bash-completion register-desktop-entry.sh \
            icons/hicolor/scalable/apps/zettelhort.svg; do
  [ -e "$folder/$file" ] || fail "not installed: $file"
done
for size in 16 24 32 48 64 128 256; do
  icon="$folder/icons/hicolor/${size}x${size}/apps/zettelhort.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$icon")"
done
grep -qF -- 'program\-dir' "$folder/zettelhort-cli.1" || fail "zettelhort-cli.1 lacks the options"
grep -qF 'Schlüsseldatei' "$folder/zettelhort-cli.1" || fail "zettelhort-cli.1 lost its umlauts"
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
# The folder name holds a %: the entry starts the program through the launcher link.
launcher="$data/zettelhort/bin/zettelhort"
grep -qxF "Exec=\"$launcher\" %f" "$registered" || fail "registered Exec: $(grep '^Exec=' "$registered")"
grep -qxF "TryExec=$launcher" "$registered" || fail "registered TryExec: $(grep '^TryExec=' "$registered")"
[ "$(readlink "$launcher")" = "$folder/zettelhort" ] || fail "launcher link: $(readlink "$launcher")"
grep -qxF 'StartupWMClass=Zettelhort' "$registered" || fail "no StartupWMClass matching the window"
glib_loads "$registered" || fail "GLib refuses the registered entry"
glib_loads "$folder/zettelhort.desktop" || fail "GLib refuses the entry beside the program"
grep -qF 'application/x-zettelhort-document=de.zettelhort.zettelhort.desktop' \
  "$data/applications/mimeinfo.cache" || fail "the entry does not open the document type"
grep -qF 'application/x-zettelhort-document:*.vl' "$data/mime/globs2" || fail "*.vl is no document type"
[ -e "$data/icons/hicolor/48x48/apps/zettelhort.png" ] || fail "icon not in the user's theme"
grep -q 'Icon=.*Tom & Jerry 100%/icons' "$folder/zettelhort.desktop" || fail "folder entry not rewritten"

# --- the man pages, found by man in the user's folder
for page in zettelhort zettelhort-cli; do
  [ "$page" = zettelhort-cli ] && [ ! -e "$folder/zettelhort-cli.1" ] && continue
  found=$(MANPATH="$data/man" man -w "$page" 2>&1) || fail "man -w $page: $found"
  [ "$found" = "$data/man/man1/$page.1" ] || fail "man -w $page found $found"
done
[ "$build_type" != Release ] || [ -e "$folder/zettelhort-cli.1" ] || fail "no man page of zettelhort-cli"
# Every option the settings know is described in the window's page.
options=$(grep -o 'read[A-Za-z]*("[A-Za-z]*", "[A-Za-z]*"' "$source_dir/src/platform/settings.cpp" \
          | sed 's/.*, "\(.*\)"/\1/' | sort -u)
[ -n "$options" ] || fail "no options found in settings.cpp"
for option in $options; do
  grep -qxF ".B $option" "$folder/zettelhort.1" || fail "zettelhort.1 does not describe the option $option"
done
grep -qxF '.B Sicherung' "$folder/zettelhort.1" || fail "zettelhort.1 does not name the folder Sicherung"
for heading in '.SH BEZEICHNUNG' '.SH ÜBERSICHT' '.SH BESCHREIBUNG' '.SH OPTIONEN' '.SH DATEIEN'; do
  grep -qxF "$heading" "$folder/zettelhort.1" || fail "zettelhort.1 lacks $heading"
done

# --- completion of zettelhort-cli: the program on the PATH, called from another folder
completion="$data/bash-completion/completions/zettelhort-cli"
[ -e "$completion" ] || fail "completion not registered"
mkdir -p "$work/cwd/daten ordner" "$work/other/daten"
touch "$work/cwd/brief.txt" "$folder/bank.vl" "$folder/bilanz 2026.vl" "$folder/notiz.txt" \
      "$work/other/daten/giro.vl"
printf '[System]\nData=*daten\n' >"$work/other/zettelhort.ini"
complete_line() {  # words on the line (the last is completed) -> the candidates, sorted, one line
  (cd "$work/cwd" && PATH="$folder:$PATH" bash -c '
    source "$1"; eval "words=($2)"
    COMP_WORDS=(zettelhort-cli "${words[@]}"); COMP_CWORD=${#words[@]}
    _zettelhort_cli; printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ","' _ "$completion" "$1")
}
# The commands and each command's options, as its help lists them.
commands=$("$folder/zettelhort-cli" --help | sed -n '/^Befehle:/,/^$/s/^  \([a-z]*\).*/\1/p')
[ "$(echo "$commands" | wc -l)" -ge 15 ] || fail "the help lists only: $commands"
got=$(complete_line '""')
[ "$got" = "$(echo "$commands" | LC_ALL=C sort | paste -sd ",")" ] || fail "commands completed: '$got'"
for command in $commands; do
  options=$("$folder/zettelhort-cli" "$command" --help | sed -n '/^Optionen von/,/^$/s/^  \(--[a-z-]*\).*/\1/p')
  got=$(complete_line "$command --")
  for option in $options --program-dir --data-dir --password-stdin --help --version; do
    [[ ",$got," == *",$option,"* ]] || fail "completion of '$command --' lacks $option: '$got'"
  done
done
# words on the line | the expected candidates
while IFS='|' read -r line expected; do
  got=$(complete_line "$line")
  [ "$got" = "$expected" ] || fail "completion of '$line': '$got', expected '$expected'"
done <<'CASES'
t|tree
entry ""|add,remove,rename
heading --yes r|remove,rename
heading remove --|--data-dir,--help,--password-stdin,--program-dir,--version,--yes
entry add A|
write --expect-digest b|
write b|brief.txt
write brief.txt b|bank.vl,bilanz 2026.vl
show b|bank.vl,bilanz 2026.vl
backups bi|bilanz 2026.vl
show --d|--data-dir,--digest,--digest-only
resolve --k|--keep-copy,--keep-original
init --p|--password-stdin,--program-dir,--protected
--pro|--program-dir
import --d|--data-dir,--delete
--data-dir d|daten ordner
--program-dir x tr|tree
--program-dir ../other show ""|giro.vl
--data-dir "daten ordner" show b|
search b|
CASES

# --- the man page of zettelhort-cli: a section for each command, as man shows it
if command -v man >/dev/null; then
  page=$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l "$folder/zettelhort-cli.1" 2>&1) || fail "man -l: $page"
  for command in $commands; do
    grep -qx "   $command" <<<"$page" || fail "man page has no section for $command"
    grep -qF "zettelhort-cli $command [OPTIONEN]" <<<"$page" || fail "man page has no usage of $command"
  done
  grep -qF 'Rolle: Administrator' <<<"$page" || fail "man page names no roles"
  grep -q '^ÜBERSICHT' <<<"$page" || fail "man page lacks its German SYNOPSIS"
else
  fail "man is missing (package man-db)"
fi

# --- the packed folder: README inside, no entry for the packager's folder; the
# register script writes the entry for wherever it is unpacked.
if [ "$build_type" = Release ]; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pack" >/dev/null 2>&1) \
    || fail "cpack failed"
  tarball=$(find "$work/pack" -maxdepth 1 -name '*.tar.gz' | head -n 1)
  if [ -n "$tarball" ]; then
    listing=$(tar -tzf "$tarball")
    grep -q '^[^/]*/README.md$' <<<"$listing" || fail "README.md not in the package"
    grep -q '^[^/]*/zettelhort$' <<<"$listing" || fail "the program not in the package"
    ! grep -q 'zettelhort.desktop$' <<<"$listing" || fail "the package holds a desktop entry"
    mkdir -p "$work/unpacked" && tar -xzf "$tarball" -C "$work/unpacked"
    unpacked=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
    XDG_DATA_HOME="$work/home2" "$unpacked/register-desktop-entry.sh" >/dev/null
    grep -qxF "Exec=\"$unpacked/zettelhort\" %f" "$unpacked/zettelhort.desktop" \
      || fail "unpacked entry: $(grep '^Exec=' "$unpacked/zettelhort.desktop")"
    ! grep -rq _CPack_Packages "$work/home2/applications" || fail "an entry points at the packager's folder"
  else
    fail "cpack made no .tar.gz"
  fi
fi

[ $failures -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
