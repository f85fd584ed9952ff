#!/usr/bin/env bash
# Instructions per sample of each loop at each width, encoding (in calls of
# 160 samples and of one) and decoding, counted by callgrind inside the
# library calls only (repeatable, unlike times on a shared machine). Usage: bench/count_instructions.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/release}
count=$build/bench/g726_count
ir_per_sample() {  # COLLECT ARGS...
  local collect=$1 out
  shift
  out=$(mktemp)
  if valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="$collect" \
       "$count" "$@" >/dev/null 2>&1; then
    callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print int($1 / 80000)}'
  else
    echo -
  fi
  rm -f "$out"
}
for bits in 2 3 4 5; do
  line="bits $bits: encode reference $(ir_per_sample 'g726_reference::Coder::encode*' reference "$bits")"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_enc "$loop" "$bits")"; done
  line="$line; one-sample calls"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_enc "$loop" "$bits" single)"; done
  line="$line; decode"
  for loop in portable avx2; do line="$line $loop $(ir_per_sample g726_dec "$loop" "$bits" decode)"; done
  echo "$line instructions/sample"
done
