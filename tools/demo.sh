#!/usr/bin/env bash
# The cast demo: the simulated receiver in its own network namespace, this
# display (or a fresh Xvfb with moving content) cast to it for a while, then
# one summary line. Usage: tools/demo.sh BUILD_DIR [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-${CASTWELL_DEMO_SECONDS:-20}}
bin=$build/bin
work=$(mktemp -d /tmp/castwell-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Runs inside the lab's pc namespace (or on loopback when no lab can be made):
# the receiver simulator on the receiver side, the cast on this side.
inner=$work/inner.sh
cat >"$inner" <<INNER
#!/usr/bin/env bash
set -euo pipefail
pids=()
trap 'for p in "\${pids[@]}"; do kill \$p 2>/dev/null || true; wait \$p 2>/dev/null || true; done' EXIT
if [ -z "\${DISPLAY:-}" ]; then
  . "$root/tools/fresh-xvfb.sh"
  fresh_xvfb "$work"
  pids+=(\$xvfb_pid)
  "$bin/screen-animator" scroll --fps 60 >/dev/null &
  pids+=(\$!)
  echo "demo: no display, casting a fresh Xvfb \$DISPLAY with moving content"
fi
if [ -n "\${LAB_RX_NS:-}" ]; then
  receiver=\$LAB_RX_IP
  sim=("\$LAB_TOOLS/in-rx.sh" "$bin/castwell-receiver-sim")
else
  receiver=127.77.0.1
  sim=("$bin/castwell-receiver-sim")
fi
"\${sim[@]}" --bind "\$receiver" --record "$work/record.jsonl" --show > "$work/sim.log" 2>&1 &
simpid=\$!
for _ in \$(seq 50); do grep -q ready "$work/sim.log" 2>/dev/null && break; sleep 0.1; done
echo "demo: casting \$DISPLAY to the simulated receiver at \$receiver for $seconds s"
"$bin/castwell-cast" --receiver "\$receiver" --seconds "$seconds" || true
kill \$simpid 2>/dev/null || true
wait \$simpid 2>/dev/null || true
INNER
chmod +x "$inner"

if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && bash "$root/tests/lab/lab.sh" true 2>/dev/null; then
  bash "$root/tests/lab/lab.sh" "$inner"
else
  echo "demo: no network lab here (needs root); using loopback"
  "$inner"
fi

record=$work/record.jsonl
frames=$(grep '"channel":"video"' "$record" | grep '"event":"packet"' | grep '"type":257' || true)
sent=$(printf '%s' "$frames" | grep -c . || true)
decoded=$(grep '"channel":"video"' "$record" | grep '"event":"disconnect"' | grep -o '"pictures":[0-9]*' |
  cut -d: -f2 | awk '{ s += $1 } END { print s + 0 }')
median=$(printf '%s\n' "$frames" | grep -o '"latency":[-0-9.e]*' | cut -d: -f2 | sort -g |
  awk '{ v[NR] = $1 } END { if (NR) printf "%.1f", v[int((NR + 1) / 2)]; else print "0" }')
fps=$(printf '%s\n' "$frames" | grep -o '"t":[0-9]*' | cut -d: -f2 |
  awk 'NR == 1 { f = $1 } { l = $1 } END { if (NR > 1 && l > f) printf "%.1f", (NR - 1) * 1000 / (l - f); else print "0" }')
echo "demo: frames sent $sent, frames decoded $decoded, $fps fps, median latency $median ms"
