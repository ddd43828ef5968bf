#!/bin/sh
# Makes Zettelhort a desktop program for this user, pointing at the folder this
# script lies in: the menu entry, which also opens a document given to it, the
# document type *.vl, the icon at its sizes, the man pages and the completion of
# zettelhort-cli. Needs nothing beyond a shell and coreutils; the desktop's
# caches are refreshed where their tools are installed.
#
#   register-desktop-entry.sh                    register for this user
#   register-desktop-entry.sh --entry DIR FILE   only write to FILE the entry for
#                                                a program in DIR (install step)
set -eu

# A folder name goes into the entry escaped, so any name works (say
# "Tom & Jerry 100%"); control characters cannot stand in an entry at all.
check_folder() {
  case $1 in
    *[[:cntrl:]]*)
      echo "register-desktop-entry.sh: a folder name with a control character cannot go into a desktop entry: $1" >&2
      exit 1 ;;
  esac
}

# A value of type string: a backslash is written doubled.
string_value() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g'
}

# One argument of Exec: in double quotes with " ` $ \ escaped, % doubled, and
# then, as every string value, the backslashes doubled.
exec_argument() {
  quoted=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
  string_value "\"$quoted\""
}

# Launchers differ in how they undo the escaping of % " ` $ \ in Exec (GLib
# refuses an entry with a doubled % inside quotes), so a folder name holding
# one of them is reached through a link whose path needs no escaping.
needs_launcher() {
  case $1 in
    *[%\"\`\$\\]*) return 0 ;;
  esac
  return 1
}

# write_entry FOLDER ICON FILE [PROGRAM]: the entry for the program in FOLDER
# (started as PROGRAM where given), written to a temporary file first so that a
# half-written entry never shows.
write_entry() {
  check_folder "$1"
  program=${4:-$1/zettelhort}
  cat > "$3.tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Zettelhort
GenericName=Verschlüsselte Notizen
Comment=Vertrauliche Textdokumente verschlüsselt aufbewahren
Exec=$(exec_argument "$program") %f
TryExec=$(string_value "$program")
Path=$(string_value "$1")
Icon=$(string_value "$2")
Terminal=false
Categories=Utility;
MimeType=application/x-zettelhort-document;
Keywords=Passwort;Verschlüsselung;Notizen;
StartupWMClass=Zettelhort
ENTRY
  mv "$3.tmp" "$3"
}

if [ "${1:-}" = --entry ]; then
  [ $# -eq 3 ] || { echo "Usage: $0 --entry DIR FILE" >&2; exit 2; }
  write_entry "$2" "$2/icons/hicolor/scalable/apps/zettelhort.svg" "$3"
  exit 0
fi

folder=$(cd "$(dirname "$0")" && pwd)
check_folder "$folder"
data="${XDG_DATA_HOME:-$HOME/.local/share}"

# The icon theme's fallback, where the entry and the document type find "zettelhort".
mkdir -p "$data/icons"
cp -R "$folder/icons/hicolor" "$data/icons/"

# The document type: *.vl files are Zettelhort documents.
mkdir -p "$data/mime/packages"
cp "$folder/zettelhort-mime.xml" "$data/mime/packages/zettelhort.xml"
if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$data/mime"
fi

# The launcher link, made (or moved) only where the folder name needs it; the
# program still finds its folder through the link, as it asks the system for
# its own file.
launcher="$data/zettelhort/bin/zettelhort"
program="$folder/zettelhort"
if needs_launcher "$folder"; then
  mkdir -p "$data/zettelhort/bin"
  ln -sfn "$folder/zettelhort" "$launcher"
  program=$launcher
elif [ -L "$launcher" ]; then
  rm -f "$launcher"
fi

# Named by the program's id, which the window and the metainfo name too.
applications="$data/applications"
mkdir -p "$applications"
rm -f "$applications/zettelhort.desktop"  # the name of earlier registrations
write_entry "$folder" zettelhort "$applications/de.zettelhort.zettelhort.desktop" "$program"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications"
fi
# The entry beside the program follows the folder too.
write_entry "$folder" "$folder/icons/hicolor/scalable/apps/zettelhort.svg" "$folder/zettelhort.desktop" "$program"

# The man pages, where man finds them for this user: man-db looks in
# ../share/man beside each folder of PATH, so ~/.local/bin in PATH is enough;
# otherwise MANPATH has to name the folder.
man="$data/man/man1"
mkdir -p "$man"
for page in zettelhort.1 zettelhort-cli.1; do
  if [ -f "$folder/$page" ]; then
    cp "$folder/$page" "$man/$page"
  fi
done

completions="${BASH_COMPLETION_USER_DIR:-$data/bash-completion}/completions"
mkdir -p "$completions"
cp "$folder/zettelhort-cli.bash-completion" "$completions/zettelhort-cli"

echo "Registered: $applications/de.zettelhort.zettelhort.desktop"
[ "$program" = "$folder/zettelhort" ] || echo "Started through: $launcher"
echo "Man pages: $man (if 'man zettelhort' finds nothing: export MANPATH=\"$data/man:\")"
