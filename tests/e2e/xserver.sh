#!/usr/bin/env bash
# Runs a command under an X server of its own, as xvfb-run -a does, without its race: xvfb-run
# looks for a free display number and then starts the server on it, so two test runs on one
# machine can pick the same number, and one of them then finds no display. Here the server picks
# its number itself and tells it (-displayfd), so no two servers ever share one. A server that
# ends before it answers (another test run's server going away with a name it still held) is
# started again, up to three times, and its log shown when none comes up. The server never resets
# (-noreset): by default it resets whenever its last client leaves, and a program started in that
# moment (after an xdotool call, or between two runs of the program) finds no display.
#
#   xserver.sh "-screen 0 1024x768x24" COMMAND [ARGS...]
set -euo pipefail
screen=$1
shift
fifo_dir=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$fifo_dir"' EXIT

# Starts a server; true with DISPLAY set once it answers.
start_server() {
  rm -f "$fifo_dir/display"
  mkfifo "$fifo_dir/display"
  # shellcheck disable=SC2086  # the screen option is several words
  Xvfb -displayfd 3 -nolisten tcp -noreset $screen 3> "$fifo_dir/display" 2> "$fifo_dir/xvfb.log" &
  server=$!
  local number=""
  read -r number < "$fifo_dir/display" || true
  [ -n "$number" ] || return 1
  export DISPLAY=":$number"
  for _ in $(seq 50); do
    xdotool getdisplaygeometry > /dev/null 2>&1 && return 0
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

unset XAUTHORITY
started=""
for _ in 1 2 3; do
  if start_server; then
    started=1
    break
  fi
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done
if [ -z "$started" ]; then
  echo "xserver.sh: no X server came up:" >&2
  cat "$fifo_dir/xvfb.log" >&2
  exit 1
fi
"$@"
