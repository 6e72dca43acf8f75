#!/usr/bin/env bash
# run-test.sh FLAGS -- COMMAND [ARGS...]
# Runs one test with a private HOME and the services its comma-separated
# FLAGS ask for (see tests/CMakeLists.txt); everything started is stopped on exit.
set -euo pipefail
flags=$1; shift
[ "${1:-}" = "--" ] && shift

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/castwell-test.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

start_xvfb() {
  local screen=$1 fifo=$work/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  pids+=($!)
  local n
  read -r -t 10 n <"$fifo" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$n
  export QT_QPA_PLATFORM=xcb
}

IFS=, read -r -a list <<<"$flags"
for f in "${list[@]}"; do
  case "$f" in
    offscreen) ;;
    x11) start_xvfb 1920x1080x24 ;;
    x11-large) start_xvfb 3840x2160x24 ;;
    *) echo "run-test.sh: unknown flag $f" >&2; exit 2 ;;
  esac
done

cd "$work"
"$@"
