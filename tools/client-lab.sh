#!/usr/bin/env bash
# The client with the simulated receiver: the receiver simulator (shown in a
# window of its own, announced as "Castwell Simulator") in the lab's receiver
# namespace, BrivanoClient on this display (or, without one, on a fresh Xvfb
# started in the lab too) in the pc namespace, so that its discovery
# broadcasts stay inside the lab. Ends when the client does.
# Usage: tools/client-lab.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
bin=$build/bin
work=$(mktemp -d /tmp/castwell-client.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null || ! bash "$root/tests/lab/lab.sh" true 2>/dev/null; then
  echo "run: the client needs the network lab (run as root) so that its broadcasts stay off this network;" >&2
  echo "     on a network with a real receiver, start $bin/BrivanoClient directly" >&2
  exit 1
fi

inner=$work/inner.sh
cat >"$inner" <<INNER
#!/usr/bin/env bash
set -euo pipefail
if [ -z "\${DISPLAY:-}" ]; then
  . "$root/tools/fresh-xvfb.sh"
  fresh_xvfb "$work"
  trap 'kill \$xvfb_pid 2>/dev/null || true; wait \$xvfb_pid 2>/dev/null || true' EXIT
  echo "run: no display, the client runs on a fresh Xvfb \$DISPLAY"
fi
"\$LAB_TOOLS/in-rx.sh" "$bin/castwell-receiver-sim" --bind "\$LAB_RX_IP" --receiver-name "Castwell Simulator" \
  --preview 1280x720 --record "$work/record.jsonl" --show > "$work/sim.log" 2>&1 &
simpid=\$!
for _ in \$(seq 50); do grep -q ready "$work/sim.log" 2>/dev/null && break; sleep 0.1; done
echo "run: simulated receiver at \$LAB_RX_IP; starting the client"
"$bin/BrivanoClient" || true
kill \$simpid 2>/dev/null || true
wait \$simpid 2>/dev/null || true
INNER
chmod +x "$inner"
bash "$root/tests/lab/lab.sh" "$inner"
