#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: tools/test.sh [--sanitize] [extra ctest arguments]
#   --sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer,
#               in a build folder of its own; any report, a leak of our own
#               included, fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi

bash "$root/tools/setup.sh"
if [ "$sanitize" = 1 ]; then
  build=${CASTWELL_SANITIZE_BUILD:-$root/build-sanitize}
  # Warnings are checked by the normal build; the sanitizers make GCC report
  # false array-bound warnings.
  cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=OFF -DCASTWELL_SANITIZE=ON
  # Build-time tools run sanitized too; their exit-time leaks are not the client's.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel
  # Full stacks: the suppressions name frames inside libraries built without
  # frame pointers.
  export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=0
  export LSAN_OPTIONS=suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=${CASTWELL_BUILD:-$root/build}
  cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=ON
  cmake --build "$build" --parallel
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
