#!/usr/bin/env bash
# Builds the fuzz harnesses with clang, replays their seeds and past faults,
# then fuzzes every harness at once for SECONDS and prints executions and
# coverage per harness. Any crash, sanitizer report or failed check fails
# the run and leaves the input under the printed folder.
# Usage: tests/fuzz/run.sh SECONDS
set -euo pipefail
seconds=${1:?usage: tests/fuzz/run.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${CASTWELL_FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=ON -DCASTWELL_FUZZ=ON >/dev/null
# A bare --parallel would override CMAKE_BUILD_PARALLEL_LEVEL.
cmake --build "$build" --parallel ${CMAKE_BUILD_PARALLEL_LEVEL:+"$CMAKE_BUILD_PARALLEL_LEVEL"}
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)")

# A small quarantine and no fill of fresh memory: the harnesses allocate a lot,
# and both cost more time than they find faults here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0}
work=$(mktemp -d /tmp/castwell-fuzz.XXXXXX)
harnesses=()
for binary in "$build"/bin/fuzz_*; do
  harnesses+=("${binary##*/fuzz_}")
done
# Harnesses whose parser must keep a peer from asking for unbounded memory:
# going over the limit is a finding (keep in step with CMakeLists.txt).
limits() {
  case $1 in
    audiosetup | preview | discovery | sessionreplies) echo "-rss_limit_mb=512 -malloc_limit_mb=128" ;;
  esac
}
# The longest one input may take (FUZZ_INPUT_SECONDS in CMakeLists.txt).
input_seconds=10
pids=()
for name in "${harnesses[@]}"; do
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  # The first folder takes what the run finds; seeds and regressions stay as committed.
  "$build/bin/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout="$input_seconds" $(limits "$name") \
    -artifact_prefix="$work/$name/artifacts/" "$work/$name/corpus" "$here/seeds/$name" \
    $( [ -d "$here/regressions/$name" ] && echo "$here/regressions/$name" ) \
    >"$work/$name/log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!harnesses[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz_${harnesses[$i]} FAILED, see $work/${harnesses[$i]}" >&2; failed=1; }
done

printf '%-14s %12s %8s %8s\n' harness executions exec/s coverage
for name in "${harnesses[@]}"; do
  log=$work/$name/log
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-14s %12s %8s %8s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}"
done
if [ "$failed" = 1 ]; then
  for name in "${harnesses[@]}"; do
    grep -m1 -E 'ERROR|check failed|runtime error' "$work/$name/log" >&2 || true
  done
  exit 1
fi
rm -rf "$work"
