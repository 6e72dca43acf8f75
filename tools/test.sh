#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: tools/test.sh [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CASTWELL_BUILD:-$root/build}

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCASTWELL_WERROR=ON
cmake --build "$build" --parallel
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
