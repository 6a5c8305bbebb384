#!/usr/bin/env bash
# Builds Strandkeep and runs every test: a normal build, then the tests again under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

run_suite() {
  local dir=$1 sanitize=$2 bench=$3
  echo "=== build: ${dir} (sanitizer: ${sanitize:-none})"
  cmake -S . -B "$dir" -G Ninja -DSTRANDKEEP_SANITIZE="$sanitize" -DSTRANDKEEP_BENCH="$bench" >/dev/null
  cmake --build "$dir" -j2
  echo "=== tests: ${dir}"
  ctest --test-dir "$dir" -j2 --output-on-failure --timeout 300
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_suite build "" ON
if [ "${STRANDKEEP_SKIP_SANITIZERS:-0}" != 1 ]; then
  run_suite build-asan address OFF
  run_suite build-tsan thread OFF
fi
echo "All test suites passed."
