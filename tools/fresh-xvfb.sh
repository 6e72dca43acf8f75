# shellcheck shell=bash
# Sourced: fresh_xvfb WORK_DIR starts an Xvfb 1920x1080 on a free display,
# exports DISPLAY and sets xvfb_pid. Started inside the lab's pc namespace,
# its abstract socket is the namespace's own, so no X server elsewhere on the
# machine can answer for its display.
fresh_xvfb() {
  local fifo=$1/displayfd n
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$fifo" 2>/dev/null &
  # shellcheck disable=SC2034  # read by the caller
  xvfb_pid=$!
  read -r -t 10 n <"$fifo"
  export DISPLAY=:$n
}
