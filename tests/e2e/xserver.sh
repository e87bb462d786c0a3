#!/usr/bin/env bash
# Runs a command under an X server of its own, as xvfb-run -a does, without its race: xvfb-run
# looks for a free display number and then starts the server on it, so two test runs on one
# machine can pick the same number, and one of them then finds no display. Here the server picks
# its number itself and tells it (-displayfd), so no two servers ever share one.
#
#   xserver.sh "-screen 0 1024x768x24" COMMAND [ARGS...]
set -euo pipefail
screen=$1
shift
fifo_dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
# shellcheck disable=SC2086  # the screen option is several words
Xvfb -displayfd 3 -nolisten tcp $screen 3> "$fifo_dir/display" 2> "$fifo_dir/xvfb.log" &
server=$!
read -r number < "$fifo_dir/display" || { cat "$fifo_dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY
"$@"
