#!/usr/bin/env bash
# in-rx.sh COMMAND [ARGS...]
# Runs COMMAND in the lab's receiver namespace. It execs, so the process a
# caller started is COMMAND itself and can be signalled directly.
set -euo pipefail
[ -n "${LAB_RX_NS:-}" ] || { echo "in-rx.sh: LAB_RX_NS is not set (run inside lab.sh)" >&2; exit 2; }
exec ip netns exec "$LAB_RX_NS" "$@"
