#!/usr/bin/env bash
# Instructions per sample of each encoder loop at each width, counted by
# callgrind inside the encode calls only (repeatable, unlike times on a
# shared machine). Usage: bench/count_instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/release}
count=$build/bench/g726_count
for bits in 2 3 4 5; do
  line="bits $bits:"
  for path in reference scalar avx2; do
    if [ "$path" = reference ]; then
      collect='g726_reference::Encoder::encode*'
    else
      collect='g726_enc'
    fi
    out=$(mktemp)
    if valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$collect" \
         "$count" "$path" "$bits" >/dev/null 2>&1; then
      ir=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
      line="$line $path $((ir / 80000))"
    else
      line="$line $path -"
    fi
    rm -f "$out"
  done
  echo "$line instructions/sample"
done
