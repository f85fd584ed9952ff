#!/usr/bin/env bash
# The whole test suite on a fresh machine: installs what is missing, checks
# the sources' formatting, then builds and tests the release build, the
# AddressSanitizer and UndefinedBehaviorSanitizer build, the thread test
# under ThreadSanitizer, every test program under valgrind memcheck, a
# clang++ and libc++ build; cross builds for aarch64, big-endian s390x,
# 32-bit ARM and MIPS (whose tests run under qemu-user) and i686 (run
# through its own loader); Windows builds (shared and static, MinGW-w64)
# that are built, installed, linked and export-checked; and runs the
# fuzzers (60 s each; set FUZZ_SECONDS to change it). Each step says how
# long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh
jobs=$(nproc)

passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

step() {
  local preset=$1 start=$SECONDS
  shift
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs" "$@" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
  echo "== $preset: $((SECONDS - start)) s"
}

step release
step sanitize
step tsan -R '^Threads\.'
step memcheck
step clang-libcxx
step aarch64
step s390x
step armhf
step mipsel
step i686
step mingw-shared
step mingw-static
start=$SECONDS
bash scripts/run-fuzzers.sh
echo "== fuzzers: $((SECONDS - start)) s"
passed=$((passed + 4))
echo "all builds: $passed passed, 0 failed"
