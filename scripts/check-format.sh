#!/usr/bin/env bash
# Fails when a C++ file of src, tests, bench or fuzz is not laid out as
# .clang-format says. The files in scripts/format-pending.txt predate the check
# and are not yet formatted: they are skipped until someone formats them (in a
# commit of their own, when no branch works on them) and takes them off the list.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (package clang-format)" >&2
  exit 1
fi
pending=scripts/format-pending.txt
status=0
while IFS= read -r file; do
  grep -qxF "$file" "$pending" && continue
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "check-format: $file is not formatted (clang-format -i $file)" >&2
    status=1
  fi
done < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
[ $status -eq 0 ] && echo "check-format: every file is formatted ($(wc -l <"$pending") pending)"
exit $status
