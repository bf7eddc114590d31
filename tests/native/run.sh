#!/usr/bin/env bash
# Builds rt's Win32-free parts for the host under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer, and runs their tests, the committed
# fuzz corpus among them (script/fuzz runs the fuzzers themselves).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source_dir="$repo/tests/native"
status=0

run_build() {
  local sanitizer="$1" build_dir="$2"
  echo "== native $sanitizer build: $build_dir"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DRT_NATIVE_SANITIZER="$sanitizer" >/dev/null
  cmake --build "$build_dir"
  # halt_on_error: the first report fails the test that caused it.
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$build_dir" --output-on-failure -j8 || status=1
}

run_build address "$repo/build/native-asan"
run_build thread "$repo/build/native-tsan"
exit "$status"
