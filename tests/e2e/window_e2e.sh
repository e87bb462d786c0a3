#!/usr/bin/env bash
# End-to-end test of the real program, driven from outside as a person would: under an X server
# of its own (run through xvfb-run), with xdotool for mouse and keys and xwd for a screenshot.
#
#   window_e2e.sh DIPLOME DIPLOMCTL SAMPLES OUTDIR
#
# In a fresh program folder holding the sample list: start the program, import the list with its
# button, change an award's name through the change form, close the window; start it again: the
# changed award is in the list and in QXDIPEIG.DAT. A screenshot of the running window is kept in
# OUTDIR and checked (the caption, a list that is not empty).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
diplome=$(realpath "$1") diplomctl=$(realpath "$2") samples=$(realpath "$3")
mkdir -p "$4"
out=$(realpath "$4")
mkdir -p "$out"
work=$(mktemp -d)
ro=""
pid="" second=""
cleanup() {
  # A failed step leaves no program behind.
  for p in $pid $second; do kill "$p" 2>/dev/null || true; done
  # Waited for: a program still writing into the folder fails its removal.
  for p in $pid $second; do wait "$p" 2>/dev/null || true; done
  [ -n "$ro" ] && mountpoint -q "$ro" && umount -l "$ro"
  [ -n "${KEEP_E2E:-}" ] || rm -rf "$work" || true
}
trap cleanup EXIT
cp "$samples/DIPLOME.DBF" "$samples/DIPLOME.DBT" "$work/"
cd "$work"

# The test pass runs everything else offscreen; this test needs the X server.
export QT_QPA_PLATFORM=xcb

source "$here/e2e_lib.sh"

# Confirms the refusal box of a program that cannot open its files and waits for the program to
# end through the severe-failure path (exit status 3): neither a crash (a signal) nor a normal end.
# Sets rc to the exit status. Runs in this shell, never in a $(...) subshell: only the shell that
# started the program can wait for it and learn its status.
refused_and_ended() {
  local p=$1 box=$2
  keys_to "$box" key Return
  for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$p" 2>/dev/null && { kill "$p"; fail "the refused program did not end"; }
  set +e
  wait "$p"
  rc=$?
  set -e
  [ "$rc" -eq 3 ] || fail "exit status $rc after the refusal"
}

step "first start, import the sample list"
start
import_list

step "screenshot"
xwd -id "$wid" -silent > "$out/e2e-window.xwd"
/usr/bin/convert "xwd:$out/e2e-window.xwd" "$out/e2e-window.png"
[ "$(xdotool getwindowname "$wid")" = "Diplome (Version 3.1)" ] || fail "caption"
# The list's rows lie in the middle of the window: an empty list would be one flat colour.
spread=$(/usr/bin/convert "$out/e2e-window.png" -crop 500x200+100+180 -colorspace gray \
  -format '%[fx:standard_deviation*1000]' info:)
[ "${spread%.*}" -gt 20 ] || fail "the list looks empty (spread $spread)"

step "the list's popup menu"
xdotool mousemove --window "$wid" 300 260 click 3
menu=""
for _ in $(seq 30); do
  menu=$(xdotool search --onlyvisible --class 'diplome|Quembo' 2>/dev/null | grep -v "^$wid\$" | tail -1 || true)
  [ -n "$menu" ] && break
  sleep 0.1
done
sleep 0.3
[ -n "$menu" ] || fail "no popup menu"
# The menu has a visual of its own, which a capture of the main window shows black: it is
# captured by itself and laid over the window's picture where it lies.
xwd -id "$wid" -silent > "$out/e2e-popup-window.xwd"
xwd -id "$menu" -silent > "$out/e2e-popup-menu.xwd"
eval "$(xdotool getwindowgeometry --shell "$menu")"
mx=$X my=$Y
eval "$(xdotool getwindowgeometry --shell "$wid")"
/usr/bin/convert "xwd:$out/e2e-popup-window.xwd" "xwd:$out/e2e-popup-menu.xwd" \
  -geometry "+$((mx - X))+$((my - Y))" -composite "$out/e2e-popup.png"
xdotool key Escape
sleep 0.3

step "a second copy in the same folder is refused, the first goes on"
"$diplome" > "$work/second.log" 2>&1 &
second=$!
refused_and_ended "$second" "$(window_named 'Information')"
echo "e2e: second copy: refused with exit status $rc"
kill -0 "$pid" || fail "the first copy ended too"

step "change the award under the cursor through the change form"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" 300 200 click --repeat 2 --delay 80 1   # double click a row
form=$(window_named 'Eingabe Diplom')   # the name field has the focus
keys_to "$form" key ctrl+a
keys_to "$form" type --delay 20 "E2E GEAENDERT"
keys_to "$form" key Return
sleep 1

step "close the window with its button"
click_from_right 135 82   # "Schließen"
wait_end

step "second start: the change is there"
grep -a -q "E2E GEAENDERT" QXDIPEIG.DAT || fail "the changed award is not in QXDIPEIG.DAT"
start
xdotool mousemove --window "$wid" 300 200 click 1
click_from_right 135 82
wait_end
listed=$("$diplomctl" --dir "$work" list)
grep -q "E2E GEAENDERT" <<< "$listed" || fail "the list lacks the changed award"
step "a program folder without write permission: the refusal, then the program ends"
ro="$work/readonly"
mkdir "$ro"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$ro"
elif ! { mount -t tmpfs -o size=4m tmpfs "$ro" 2>/dev/null && cp QXDIPEIG.DAT "$ro/" &&
         mount -o remount,ro "$ro"; }; then
  echo "e2e: SKIPPED the read-only folder: cannot mount a read-only folder here"
  ro=""
fi
if [ -n "$ro" ]; then
  cd "$ro"
  "$diplome" > "$work/diplome.log" 2>&1 &
  pid=$!
  box=$(window_named 'Information')
  xwd -id "$box" -silent > "$out/e2e-readonly.xwd"
  /usr/bin/convert "xwd:$out/e2e-readonly.xwd" "$out/e2e-readonly.png"
  refused_and_ended "$pid" "$box"
  cd "$work"
  if [ "$(id -u)" -eq 0 ]; then umount "$ro"; else chmod u+w "$ro"; fi
  echo "e2e: read-only folder: refused with exit status $rc"
fi
step "ok"
