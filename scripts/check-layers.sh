#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or
# when a widget-free file includes a Qt Widgets header. The layers, lowest
# first; a folder may include its own headers and those of the folders
# listed for it.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
  [crypto]=""
  [platform]="crypto"
  [documents]="crypto platform"
  [catalogue]="crypto platform documents"
  [access]="crypto platform"
  [ui]="crypto platform"
  [access/ui]="crypto platform access ui"
  [catalogue/ui]="crypto platform documents catalogue access ui access/ui"
  [app]="crypto platform documents catalogue access ui access/ui catalogue/ui"
  [cli]="crypto platform documents catalogue access"
)
# The folders whose files go into the widget-free libraries.
widget_free="crypto platform documents catalogue access cli"

widgets_dir=$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' 2>/dev/null | head -n 1)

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
  while IFS= read -r header; do
    target=${header%/*}
    [ "$target" = "$header" ] && continue  # a header beside the file
    if [[ "$allowed" != *" $target "* ]]; then
      echo "check-layers: $file includes \"$header\", a layer above $layer" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  if [[ " $widget_free " == *" ${layer%%/*} "* && "$layer" != */ui && -n "$widgets_dir" ]]; then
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
