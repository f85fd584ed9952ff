#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing, checks
# the sources' formatting, then builds and tests the release build, the
# AddressSanitizer and UndefinedBehaviorSanitizer build, the thread test
# under ThreadSanitizer, every test program under valgrind memcheck; cross
# builds for aarch64 and big-endian s390x whose tests run under qemu-user,
# and Windows builds (shared and static, MinGW-w64) that are built,
# installed, linked and export-checked; and runs the fuzzers (60 s each; set
# FUZZ_SECONDS to change it).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
jobs=$(nproc)

passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

step() {
  local preset=$1
  shift
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs" "$@" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
}

step release
step sanitize
step tsan -R '^Threads\.'
step memcheck
step aarch64
step s390x
step mingw-shared
step mingw-static
bash scripts/run-fuzzers.sh
passed=$((passed + 2))
echo "all builds: $passed passed, 0 failed"
