# Sourced by run-test.sh for the "wayland" flag: a headless GNOME session
# (mutter with one 1920x1080 virtual monitor and Xwayland, PipeWire,
# WirePlumber and the desktop portal with its GNOME backend) on a private
# session bus, everything run as an unprivileged user, since mutter and the
# portal are not meant to run as root. The test itself then runs as that
# user too (run_as_wayland_user), so the bus, the Wayland socket and the
# PipeWire socket all take it as their own.
#
# Uses $work and $pids of run-test.sh; every daemon leads a process group of
# its own (mutter's Xwayland, the bus's activated services sit in those), and
# stop_wayland_session ends the groups. Each daemon's name and process id go
# into $CASTWELL_WAYLAND_DAEMONS, for tests that end one as a fault.

WAYLAND_UID=65534
WAYLAND_GID=65534
# Per piece: mutter took up to 3 s on a loaded machine, the rest well under.
WAYLAND_STEP_TIMEOUT=30
wayland_groups=()
wayland_names=()

run_as_wayland_user() {
  setpriv --reuid=$WAYLAND_UID --regid=$WAYLAND_GID --clear-groups -- "$@"
}

now_ms() { date +%s%3N; }

# wayland_user_command COMMAND...: sets wayland_command to COMMAND as the
# session user can run it. A checkout in a folder only root may enter (a
# fresh clone in a mktemp folder, say) keeps the test binary, its libraries,
# the programs it starts and the leak suppressions from that user: they are
# then copied into $work, which the user owns, and found there first.
wayland_user_command() {
  wayland_command=("$@")
  if run_as_wayland_user test -x "$1"; then
    return
  fi
  local stage=$work/stage
  mkdir -p "$stage/bin"
  cp "$1" "$stage/bin/"
  if [ -n "${CASTWELL_BUILD_DIR:-}" ] && [ -d "$CASTWELL_BUILD_DIR/lib" ]; then
    cp -r "$CASTWELL_BUILD_DIR/lib" "$stage/lib"
    export LD_LIBRARY_PATH=$stage/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    # The programs a test starts: the receiver simulator and the client.
    local tool
    for tool in castwell-receiver-sim castwell-cast; do
      [ -x "$CASTWELL_BUILD_DIR/bin/$tool" ] && cp "$CASTWELL_BUILD_DIR/bin/$tool" "$stage/bin/"
    done
    export CASTWELL_BUILD_DIR=$stage
  fi
  if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$stage/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$stage/lsan.supp}
    export LSAN_OPTIONS
  fi
  chown -R $WAYLAND_UID:$WAYLAND_GID "$stage"
  wayland_command[0]=$stage/bin/$(basename "$1")
}

# start_wayland_daemon NAME COMMAND...: runs COMMAND as the session user in a
# process group of its own, its output in $wl/NAME.log.
start_wayland_daemon() {
  local name=$1; shift
  setsid setpriv --reuid=$WAYLAND_UID --regid=$WAYLAND_GID --clear-groups -- "$@" \
    >"$wl/$name.log" 2>&1 </dev/null &
  echo "$name $!" >>"$CASTWELL_WAYLAND_DAEMONS"
  wayland_groups+=($!)
  wayland_names+=("$name")
}

# wait_for DESCRIPTION COMMAND...: polls COMMAND every 50 ms; fails when it
# does not succeed in time or a daemon of the session has died.
wait_for() {
  local what=$1; shift
  local deadline=$(( $(now_ms) + WAYLAND_STEP_TIMEOUT * 1000 )) g
  until "$@"; do
    for g in "${wayland_groups[@]}"; do
      kill -0 "$g" 2>/dev/null || { echo "wayland session: a daemon died while waiting for $what" >&2; return 1; }
    done
    [ "$(now_ms)" -lt "$deadline" ] || { echo "wayland session: no $what after ${WAYLAND_STEP_TIMEOUT}s" >&2; return 1; }
    sleep 0.05
  done
}

mutter_says() { grep -q "$1" "$wl/mutter.log" 2>/dev/null; }
bus_has_name() {
  run_as_wayland_user dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}

# stop_wayland_daemon INDEX: asks the daemon itself to end (mutter then ends
# its own Xwayland), gives it two seconds, then kills whatever is left of
# its group.
stop_wayland_daemon() {
  local i=$1 g=${wayland_groups[$1]} n rc=0
  kill -TERM "$g" 2>/dev/null || true
  for n in $(seq 20); do
    kill -0 "$g" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$g" 2>/dev/null || true
  wait "$g" 2>/dev/null || rc=$?
  # 143: ended by the TERM.
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 143 ]; then
    echo "wayland session: ${wayland_names[i]} ended with status $rc" >&2
    tail -n 5 "$wl/${wayland_names[i]}.log" >&2
  fi
}

# Newest first: the portal before its backend, mutter before the bus.
# GNOME's portal backend (43) crashes (status 139) when a client goes that
# left a dialog unanswered, as the stop test does; that shows here.
stop_wayland_session() {
  local i
  for (( i=${#wayland_groups[@]}-1; i>=0; i-- )); do
    stop_wayland_daemon "$i"
  done
  wayland_groups=()
  wayland_names=()
}

try_wayland_session() {
  wl=$work/wayland
  rm -rf "$wl"
  # The session user works in $work too (the test's current folder).
  chown $WAYLAND_UID:$WAYLAND_GID "$work"
  mkdir -p "$wl/home" "$wl/run"
  chmod 700 "$wl/run"
  export CASTWELL_WAYLAND_DAEMONS=$wl/daemons
  : >"$CASTWELL_WAYLAND_DAEMONS"
  chown -R $WAYLAND_UID:$WAYLAND_GID "$wl"

  # mutter starts Xwayland only where the session user may make its socket.
  mkdir -p /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
  export HOME=$wl/home
  export XDG_DATA_HOME=$HOME/.local/share
  export XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$wl/run
  export XDG_CURRENT_DESKTOP=GNOME
  export XDG_SESSION_TYPE=wayland
  # No accessibility bus: nothing here reads it, and it is slow to stop.
  export GTK_A11Y=none NO_AT_BRIDGE=1
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  # Named before the bus starts, so services the bus activates inherit it.
  export WAYLAND_DISPLAY=wayland-0
  unset DISPLAY XAUTHORITY

  local t0 t
  t0=$(now_ms)
  start_wayland_daemon dbus dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile
  wait_for "session bus" bus_has_name org.freedesktop.DBus || return 1
  t=$(now_ms); echo "wayland session: bus up after $(( t - t0 )) ms" >&2

  # A laptop with an external screen: a second monitor right of the first.
  local monitors=(--virtual-monitor 1920x1080)
  has_flag second-monitor && monitors+=(--virtual-monitor 1280x720)
  if has_flag shell; then
    # GNOME Shell (the compositor with the desktop's own top bar) wants a
    # system bus; the session bus stands in for it.
    export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
    run_as_wayland_user dbus-update-activation-environment DBUS_SYSTEM_BUS_ADDRESS
    start_wayland_daemon mutter gnome-shell --headless --wayland --wayland-display "$WAYLAND_DISPLAY" \
      "${monitors[@]}"
  else
    start_wayland_daemon mutter mutter --headless --wayland --wayland-display "$WAYLAND_DISPLAY" \
      "${monitors[@]}"
  fi
  wait_for "Wayland display from mutter" mutter_says "Using Wayland display name '$WAYLAND_DISPLAY'" || return 1
  wait_for "Xwayland display from mutter" mutter_says "Using public X11 display" || return 1
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$wl/mutter.log" | head -n1)
  export DISPLAY
  local auth
  auth=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n1)
  [ -n "$auth" ] && export XAUTHORITY=$auth
  run_as_wayland_user dbus-update-activation-environment DISPLAY XAUTHORITY
  wait_for "ScreenCast of mutter" bus_has_name org.gnome.Mutter.ScreenCast || return 1
  if has_flag shell; then
    wait_for "GNOME Shell" bus_has_name org.gnome.Shell || return 1
  fi
  t=$(now_ms); echo "wayland session: mutter up after $(( t - t0 )) ms ($WAYLAND_DISPLAY, X11 $DISPLAY)" >&2

  start_wayland_daemon pipewire pipewire
  wait_for "PipeWire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
  start_wayland_daemon wireplumber wireplumber
  start_wayland_daemon portal-gnome /usr/libexec/xdg-desktop-portal-gnome
  wait_for "portal backend on the bus" bus_has_name org.freedesktop.impl.portal.desktop.gnome || return 1
  start_wayland_daemon portal /usr/libexec/xdg-desktop-portal
  wait_for "portal on the bus" bus_has_name org.freedesktop.portal.Desktop || return 1
  t=$(now_ms); echo "wayland session: portal up after $(( t - t0 )) ms" >&2
}

start_wayland_session() {
  local attempt
  for attempt in 1 2; do
    if try_wayland_session; then
      export QT_QPA_PLATFORM=wayland
      return 0
    fi
    echo "wayland session: bring-up $attempt failed" >&2
    for f in "$wl"/*.log; do echo "--- $f" >&2; tail -n 20 "$f" >&2; done
    stop_wayland_session
  done
  exit 1
}
