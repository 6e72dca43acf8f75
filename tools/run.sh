#!/usr/bin/env bash
# Installs what is missing, builds, and shows the client's main job: casting
# this display to the simulated receiver (tools/demo.sh). CASTWELL_DEMO_SECONDS
# sets how long (20 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CASTWELL_BUILD:-$root/build}

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --parallel --target BrivanoClient castwell-cast castwell-receiver-sim screen-animator
exec bash "$root/tools/demo.sh" "$build" "$@"
