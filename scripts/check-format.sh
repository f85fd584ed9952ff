#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from what clang-format makes
# of it with the repository's .clang-format, and lists the files that do.
#   scripts/check-format.sh            check
#   scripts/check-format.sh --fix      reformat them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.h' '*.c' '*.cpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drift=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
done
if [ ${#drift[@]} -ne 0 ]; then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "formatting: ${#files[@]} files as .clang-format says"
