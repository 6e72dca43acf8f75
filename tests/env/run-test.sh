#!/usr/bin/env bash
# run-test.sh FLAGS -- COMMAND [ARGS...]
# Runs one test with a private HOME and the services its comma-separated
# FLAGS ask for (see tests/CMakeLists.txt); everything started is stopped on exit.
set -euo pipefail
flags=$1; shift
[ "${1:-}" = "--" ] && shift

here=$(cd "$(dirname "$0")" && pwd)
IFS=, read -r -a list <<<"$flags"

has_flag() {
  local f
  for f in "${list[@]}"; do [ "$f" = "$1" ] && return 0; done
  return 1
}

# The lab goes around everything else: this script runs again inside the pc
# namespace, so the services below live there and die with the lab.
if has_flag lab && [ -z "${LAB_PC_NS:-}" ]; then
  exec "$here/../lab/lab.sh" "$here/run-test.sh" "$flags" -- "$@"
fi

work=$(mktemp -d /tmp/castwell-test.XXXXXX)
pids=()
# shellcheck source=wayland-session.sh
. "$here/wayland-session.sh"
cleanup() {
  local p
  stop_wayland_session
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
# Nothing of the caller's own desktop: a test run from a Wayland login must
# neither see it as its session nor reach its bus (the wayland flag makes a
# session of its own).
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
# No session bus but the ones a test starts itself. Left unset, libdbus would
# autolaunch a daemon for every program that asks for one while an X display
# is set: a fork in a threaded program whose child allocates before it execs,
# which under AddressSanitizer deadlocks now and then, and the program's bus
# calls wait on that child for ever (a cast that never ends).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus

start_xvfb() {
  local screen=$1 fifo=$work/displayfd
  [ ! -e "$fifo" ] || { echo "run-test.sh: x11, x11-large, x11-1366 and x11-4k exclude each other" >&2; exit 2; }
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  pids+=($!)
  local n
  # A 3840x2160 framebuffer on a loaded machine can take seconds to come up.
  read -r -t 30 n <"$fifo" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$n
  export QT_QPA_PLATFORM=xcb
}

# Xvfb (21.1) reports its -screen size as the RandR maximum and refuses any
# framebuffer beyond it, and its one output "screen" has only that size as a
# mode. So start it at the double width, give the output a 1920x1080 mode and
# shrink the framebuffer to it. Result: one primary 1920x1080 monitor at +0+0,
# "current 1920 x 1080, maximum 3840 x 1080"; `xrandr --fb 3840x1080` and
# `xrandr --setmonitor NAME 1920/508x1080/286+1920+0 none` then add a second
# monitor to the right.
start_xvfb_large() {
  start_xvfb 3840x1080x24
  local output
  output=$(xrandr | awk '$2 == "connected" { print $1; exit }')
  xrandr --newmode 1920x1080 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  xrandr --addmode "$output" 1920x1080
  xrandr --output "$output" --mode 1920x1080 --primary --fb 1920x1080
}

# A private PulseAudio reachable only through its socket in $work. Two null
# sinks: "speakers" stands in for the user's real output and is the default;
# "castwell_virtual" is the virtual audio device a cast switches to (its name
# and description hold the words the recorder looks for; the speakers' don't).
start_pulse() {
  local dir=$work/pulse
  mkdir -p "$dir/state"
  chmod 700 "$dir"
  export PULSE_RUNTIME_PATH=$dir
  export PULSE_STATE_PATH=$dir/state
  export PULSE_SERVER=unix:$dir/native
  export PULSE_CLIENTCONFIG=$dir/client.conf
  export CASTWELL_PULSE_SPEAKERS_SINK=speakers
  export CASTWELL_PULSE_VIRTUAL_SINK=castwell_virtual
  echo "autospawn = no" >"$PULSE_CLIENTCONFIG"
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=$CASTWELL_PULSE_SPEAKERS_SINK sink_properties='device.description="Built-in Audio Analog Stereo"'
load-module module-null-sink sink_name=$CASTWELL_PULSE_VIRTUAL_SINK sink_properties='device.description="Castwell Virtual Audio Cable"'
set-default-sink $CASTWELL_PULSE_SPEAKERS_SINK
PA
  pulseaudio -n -F "$dir/default.pa" --daemonize=no --system=no --use-pid-file=no \
    --exit-idle-time=-1 --realtime=no --high-priority=no --log-target=stderr \
    2>"$dir/pulse.log" &
  pids+=($!)
  local _
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "PulseAudio did not start" >&2
  cat "$dir/pulse.log" >&2
  exit 1
}

# Inside the lab the test must see nothing but lo and its own veth.
check_lab() {
  local ns links
  ns=$(ip netns identify $$)
  [ "$ns" = "$LAB_PC_NS" ] || { echo "run-test.sh: not in lab namespace $LAB_PC_NS (in '$ns')" >&2; exit 2; }
  links=$(ip -o link show | awk -F': ' '{ sub(/@.*/, "", $2); print $2 }' | sort | tr '\n' ' ')
  [ "$links" = "$(printf '%s\n' lo "$LAB_PC_IF" | sort | tr '\n' ' ')" ] ||
    { echo "run-test.sh: lab not isolated, interfaces: $links" >&2; exit 2; }
}

if has_flag wayland; then
  for f in "${list[@]}"; do
    case "$f" in
      wayland|lab|shell|second-monitor) ;;
      *) echo "run-test.sh: wayland goes with lab only, not with $f" >&2; exit 2 ;;
    esac
  done
fi

for f in "${list[@]}"; do
  case "$f" in
    offscreen) ;;
    x11) start_xvfb 1920x1080x24 ;;
    x11-large) start_xvfb_large ;;
    x11-1366) start_xvfb 1366x768x24 ;;
    x11-4k) start_xvfb 3840x2160x24 ;;
    pulse) start_pulse ;;
    lab) check_lab ;;
    wayland) start_wayland_session ;;
    # Read by start_wayland_session.
    shell|second-monitor) has_flag wayland || { echo "run-test.sh: $f goes with wayland" >&2; exit 2; } ;;
    *) echo "run-test.sh: unknown flag $f" >&2; exit 2 ;;
  esac
done

cd "$work"
if has_flag wayland; then
  # The test is a client of the session like any other: same user, same bus.
  wayland_user_command "$@"
  run_as_wayland_user "${wayland_command[@]}"
else
  "$@"
fi
