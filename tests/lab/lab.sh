#!/usr/bin/env bash
# lab.sh COMMAND [ARGS...]
# Runs COMMAND inside a private two-host network: namespaces cw<pid>pc and
# cw<pid>rx joined by a veth pair on 10.A.B.0/24 (A.B taken from our pid, so
# parallel runs never share names or subnets). COMMAND runs in the pc
# namespace with the LAB_* variables below; on any exit every process left in
# either namespace is killed and both namespaces are deleted.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: lab.sh COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "lab.sh: network namespaces need root" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
id=$$
pc=cw${id}pc
rx=cw${id}rx
net=10.$(( (id >> 8) & 255 )).$(( id & 255 ))

# A run killed with SIGKILL cannot clean up; its namespaces carry its pid,
# so remove those whose lab.sh is gone before adding ours.
kill_ns_processes() {
  local ns=$1 pids i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    if [ "$i" -lt 10 ]; then kill -TERM $pids 2>/dev/null || true; else kill -KILL $pids 2>/dev/null || true; fi
    sleep 0.2
  done
}
remove_ns() {
  kill_ns_processes "$1"
  ip netns delete "$1" 2>/dev/null || true
}
for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
  [[ $ns =~ ^cw([0-9]+)(pc|rx)$ ]] || continue
  owner=${BASH_REMATCH[1]}
  if [ "$owner" = "$id" ] || ! grep -qs 'lab\.sh' "/proc/$owner/cmdline"; then
    remove_ns "$ns"
  fi
done

child=
cleanup() {
  trap - EXIT INT TERM HUP
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; fi
  remove_ns "$pc"
  remove_ns "$rx"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

export LAB_PC_NS=$pc
export LAB_RX_NS=$rx
export LAB_PC_IF=vpc$id
export LAB_RX_IF=vrx$id
export LAB_PC_IP=$net.1
export LAB_RX_IP=$net.2
export LAB_PREFIX=24
export LAB_BROADCAST=$net.255
export LAB_TOOLS=$here

ip netns add "$pc"
ip netns add "$rx"
# Created inside the namespaces, so the pair never shows up on the host.
ip -n "$pc" link add "$LAB_PC_IF" type veth peer name "$LAB_RX_IF" netns "$rx"
for side in "$pc $LAB_PC_IF $LAB_PC_IP" "$rx $LAB_RX_IF $LAB_RX_IP"; do
  read -r ns dev ip <<<"$side"
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$ip/$LAB_PREFIX" broadcast "$LAB_BROADCAST" dev "$dev"
  ip -n "$ns" link set "$dev" up
  # Without a route for it a send to 255.255.255.255 fails with
  # "network unreachable"; the lab has no default route, so add one.
  ip -n "$ns" route add 255.255.255.255/32 dev "$dev"
done

ip netns exec "$pc" "$@" &
child=$!
rc=0
wait "$child" || rc=$?
child=
exit "$rc"
