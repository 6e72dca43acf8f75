#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CASTWELL_BUILD:-$root/build}

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --parallel --target BrivanoClient
exec "$build/bin/BrivanoClient" "$@"
