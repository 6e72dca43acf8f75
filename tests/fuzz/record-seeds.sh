#!/usr/bin/env bash
# Records what the receiver simulator sends the client on every channel the
# harnesses read, and writes it as their seeds under tests/fuzz/seeds/.
# Usage: tests/fuzz/record-seeds.sh [BUILD_DIR]   (a normal build; default build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
ninja -C "$build" castwell-receiver-sim castwell-cast
exec "$root/tests/env/run-test.sh" x11,pulse -- python3 "$here/record_seeds.py" "$build/bin" "$here/seeds"
