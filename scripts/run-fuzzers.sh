#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for a while, all at once, starting from the
# committed corpus. Any finding fails the run and is saved under
# build/fuzz/findings/; copy it into fuzz/corpus/<target>/ to keep it as a
# regression input (every build replays that corpus as a test).
#   scripts/run-fuzzers.sh [SECONDS]     (default 60 each)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"
mkdir -p build/fuzz/findings

pids=()
targets=(fuzz_calls fuzz_signal fuzz_decode fuzz_mc fuzz_containers)
for target in "${targets[@]}"; do
  work=build/fuzz/corpus-$target
  mkdir -p "$work"
  echo "== fuzzing $target for ${seconds}s"
  build/fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$target- \
    "$work" fuzz/corpus/$target >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$target.log" | awk '{print $2}') inputs, no findings"
  else
    failed=1
    echo "$target: FOUND A PROBLEM:"
    tail -40 "build/fuzz/$target.log"
  fi
done
exit $failed
