#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: tools/test.sh [--sanitize] [extra ctest arguments]
#   --sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer,
#               in a build folder of its own; any report, a leak of our own
#               included, fails its test.
# With CASTWELL_STAGE_TIMES set, appends to that file how many seconds the
# build and the suite took, a "stage<TAB>seconds" line each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

stage_time() {
  if [ -n "${CASTWELL_STAGE_TIMES:-}" ]; then
    printf '%s\t%d\n' "$1" "$2" >>"$CASTWELL_STAGE_TIMES"
  fi
}

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi

# A bare --parallel would override CMAKE_BUILD_PARALLEL_LEVEL.
build_jobs=(--parallel ${CMAKE_BUILD_PARALLEL_LEVEL:+"$CMAKE_BUILD_PARALLEL_LEVEL"})

bash "$root/tools/setup.sh"
build_start=$SECONDS
if [ "$sanitize" = 1 ]; then
  stage=sanitizer
  build=${CASTWELL_SANITIZE_BUILD:-$root/build-sanitize}
  # Warnings are checked by the normal build; the sanitizers make GCC report
  # false array-bound warnings.
  cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=OFF -DCASTWELL_SANITIZE=ON
  # Build-time tools run sanitized too; their exit-time leaks are not the client's.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" "${build_jobs[@]}"
  # Full stacks: the suppressions name frames inside libraries built without
  # frame pointers.
  export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=0
  export LSAN_OPTIONS=suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  stage=normal
  build=${CASTWELL_BUILD:-$root/build}
  cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=ON
  cmake --build "$build" "${build_jobs[@]}"
fi
stage_time "$stage build" $((SECONDS - build_start))
cd "$build"
suite_start=$SECONDS
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
stage_time "$stage suite" $((SECONDS - suite_start))
exit "$status"
