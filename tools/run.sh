#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client with the simulated
# receiver inside the network lab (tools/client-lab.sh). With --demo it casts
# this display to the simulated receiver without the main window instead and
# prints a summary (tools/demo.sh; CASTWELL_DEMO_SECONDS sets how long, 20 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CASTWELL_BUILD:-$root/build}

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
# A bare --parallel would override CMAKE_BUILD_PARALLEL_LEVEL.
cmake --build "$build" --parallel ${CMAKE_BUILD_PARALLEL_LEVEL:+"$CMAKE_BUILD_PARALLEL_LEVEL"} --target BrivanoClient castwell-cast castwell-receiver-sim screen-animator
if [ "${1:-}" = "--demo" ]; then
  shift
  exec bash "$root/tools/demo.sh" "$build" "$@"
fi
exec bash "$root/tools/client-lab.sh" "$build"
