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
diplome=$1 diplomctl=$2 samples=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$samples/DIPLOME.DBF" "$samples/DIPLOME.DBT" "$work/"
cd "$work"

fail() { echo "e2e: $*" >&2; exit 1; }
step() { echo "e2e: $*"; }

# Starts the program and waits for its window; sets pid and wid.
start() {
  "$diplome" > "$work/diplome.log" 2>&1 &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Diplome \(Version 3\.1\)$' | head -1) \
    || fail "no window"
  sleep 0.5
}

# Waits for the program to end by itself; fails when it does not.
wait_end() {
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fail "the program did not end"; fi
  wait "$pid" || fail "exit status $?"
}

# Clicks a point of the main window given from its right/bottom edge (the button row is aligned
# to the right).
click_from_right() {
  local dx=$1 dy=$2
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH - dx)) $((HEIGHT - dy)) click 1
}

# The modal window that is active now (a message box or a form).
active_modal() { xdotool getactivewindow; }

step "first start, import the sample list"
start
click_from_right 253 82   # "Varnok-Datenbank einlesen"
sleep 1
xdotool key --window "$(active_modal)" Return   # the question: "Ja" is the default button
for _ in $(seq 100); do [ -s QXDIPD.DAT ] && [ ! -e QXDIPDT.DIA ] && break; sleep 0.1; done
sleep 1

step "screenshot"
xwd -id "$wid" -silent > "$out/e2e-window.xwd"
/usr/bin/convert "xwd:$out/e2e-window.xwd" "$out/e2e-window.png"
[ "$(xdotool getwindowname "$wid")" = "Diplome (Version 3.1)" ] || fail "caption"
# The list's rows lie in the middle of the window: an empty list would be one flat colour.
spread=$(/usr/bin/convert "$out/e2e-window.png" -crop 500x200+100+180 -colorspace gray \
  -format '%[fx:standard_deviation*1000]' info:)
[ "${spread%.*}" -gt 20 ] || fail "the list looks empty (spread $spread)"

step "change the award under the cursor through the change form"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" 300 200 click --repeat 2 --delay 80 1   # double click a row
sleep 1
form=$(active_modal)
[ "$form" != "$wid" ] || fail "no change form"
xdotool key --window "$form" ctrl+a
xdotool type --window "$form" --delay 20 "E2E GEAENDERT"
xdotool key --window "$form" Return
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
"$diplomctl" --dir "$work" list | grep -q "E2E GEAENDERT" || fail "the list lacks the changed award"
step "ok"
