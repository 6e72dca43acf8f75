#!/usr/bin/env bash
# rx-drop-syn.sh PORT...   silently drop TCP SYNs to PORT on the receiver
# rx-drop-syn.sh --clear   remove all such rules
# A dropped SYN gets neither an answer nor a reset, so a connect from the pc
# side runs into its time-out, like a receiver behind a dead link.
set -euo pipefail
[ -n "${LAB_RX_NS:-}" ] || { echo "rx-drop-syn.sh: LAB_RX_NS is not set (run inside lab.sh)" >&2; exit 2; }
[ $# -gt 0 ] || { echo "usage: rx-drop-syn.sh PORT... | --clear" >&2; exit 2; }
nft() { ip netns exec "$LAB_RX_NS" nft "$@"; }
if [ "$1" = "--clear" ]; then
  nft delete table inet cwlab 2>/dev/null || true
  exit 0
fi
nft add table inet cwlab
nft add chain inet cwlab input '{ type filter hook input priority 0; policy accept; }'
for port in "$@"; do
  [[ $port =~ ^[0-9]+$ ]] || { echo "rx-drop-syn.sh: bad port $port" >&2; exit 2; }
  nft add rule inet cwlab input tcp dport "$port" tcp flags '&' '(syn | ack)' == syn drop
done
