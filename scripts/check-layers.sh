#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own (in
# quotes or in angle brackets), includes by a relative path ("../app/x.h",
# which no include folder of the build can stop), or when a widget-free file
# includes a Qt Widgets header, also one reached through Qt's common include
# folder (<QWidget>). The layers, lowest first; a folder may include its own
# headers and those of the folders listed for it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
  [crypto]=""
  [platform]="crypto"
  [documents]="crypto platform"
  [catalogue]="crypto platform documents"
  [access]="crypto platform"
  [session]="crypto platform documents catalogue access"
  [ui]="crypto platform"
  [access/ui]="crypto platform access session ui"
  [catalogue/ui]="crypto platform documents catalogue access session ui access/ui"
  [app]="crypto platform documents catalogue access session ui access/ui catalogue/ui"
  [cli]="crypto platform documents catalogue access session"
)
# The folders whose files go into the widget-free libraries.
widget_free="crypto platform documents catalogue access session cli"

# Where Qt's Widgets headers lie: asked of Qt itself, else looked for. Without
# them the Widgets check cannot run, and that is a failure, not a pass.
qt_headers=${QT_HEADERS:-$( (qmake6 -query QT_INSTALL_HEADERS || qtpaths6 --query QT_INSTALL_HEADERS) 2>/dev/null | head -n 1)}
widgets_dir=""
if [ -n "$qt_headers" ]; then
  widgets_dir=$qt_headers/QtWidgets
else
  widgets_dir=$(find /usr/include /usr/local/include /opt -maxdepth 5 -type d -name QtWidgets -path '*6*' 2>/dev/null | head -n 1)
fi
if [ -z "$widgets_dir" ] || [ ! -e "$widgets_dir/QWidget" ]; then
  echo "check-layers: Qt's Widgets headers cannot be found (set QT_HEADERS to Qt's include folder)" >&2
  exit 1
fi

layer_of() {  # src/catalogue/ui/x.cpp -> catalogue/ui
  local rel=${1#src/}
  local dir=${rel%/*}
  [ "$dir" = "$rel" ] && dir=""
  echo "$dir"
}

status=0
while IFS= read -r file; do
  layer=$(layer_of "$file")
  if [ -z "${may_use[$layer]+set}" ]; then
    echo "check-layers: $file lies in a folder without a layer ($layer)" >&2
    status=1
    continue
  fi
  allowed=" $layer ${may_use[$layer]} "
  # Every include, in quotes or angle brackets; those naming a folder of src/
  # are the project's own.
  while IFS= read -r header; do
    if [[ "$header" == ./* || "$header" == ../* || "$header" == */../* ]]; then
      echo "check-layers: $file includes \"$header\" by a relative path; name the layer's folder instead" >&2
      status=1
      continue
    fi
    target=${header%/*}
    [ "$target" = "$header" ] && continue  # a header beside the file, or a system one
    [ -d "src/${header%%/*}" ] || continue  # not the project's
    if [[ "$allowed" != *" $target "* ]]; then
      echo "check-layers: $file includes \"$header\", a layer above $layer" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p' "$file")
  if [[ " $widget_free " == *" ${layer%%/*} "* && "$layer" != */ui ]]; then
    while IFS= read -r qt; do
      name=${qt#QtWidgets/}
      if [ -e "$widgets_dir/$name" ]; then
        echo "check-layers: $file includes the Widgets header <$qt>, but its layer is widget-free" >&2
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(Q[^>]*\)>.*/\1/p' "$file")
  fi
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

[ $status -eq 0 ] && echo "check-layers: every include points down"
exit $status
