#!/usr/bin/env bash
# The standings as the user reaches them, in the real program: the sample list imported, a log
# with confirmations read from the list's popup menu, the standings opened from the popup and
# filtered to the award counting entities, its figures exported, the award shown in depth and its
# unconfirmed units exported, a contact blocked there, and a call asked what it is good for.
# Pictures of the windows go to OUT (standings-*.png).
#
#   standings_e2e.sh DIPLOME SAMPLES OUT
#
# It runs at any screen scale (QT_SCALE_FACTOR): every step is reached by keys or the popup menu,
# but for one click into a table, whose place is scaled by the factor.
set -euo pipefail
diplome=$1
samples=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
# The test pass runs everything else offscreen; this test needs the X server.
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
pid=""
# The program is ended, and waited for, before its folder goes: a program still writing into it
# (its log, the files it keeps at closing) would make the removal fail, and the test with it.
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work" || true
}
trap cleanup EXIT
mkdir -p "$out"
cd "$work"
cp "$samples"/DIPLOME.* .
# Award 28 counts entities confirmed by card: Germany and France confirmed, Austria only worked.
printf '28;*;;;;N;;dxcc;;;card\r\n' > Zaehlregeln.txt
cat > log.adi <<'ADI'
<EOH>
<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB <DXCC:3>230 <QSL_RCVD:1>Y <EOR>
<CALL:6>DL2XYZ <QSO_DATE:8>20240316 <TIME_ON:4>1000 <BAND:3>40m <MODE:2>CW <DXCC:3>230 <EOR>
<CALL:6>OE3XYZ <QSO_DATE:8>20231231 <TIME_ON:4>2359 <BAND:3>40m <MODE:2>CW <DXCC:3>206 <EOR>
<CALL:5>F5AAA <QSO_DATE:8>20200229 <TIME_ON:4>1200 <BAND:3>80m <MODE:2>CW <DXCC:3>227 <QSL_RCVD:1>Y <EOR>
ADI

snap() {  # window, name
  xwd -id "$1" -silent > "$work/shot.xwd"
  /usr/bin/convert "xwd:$work/shot.xwd" "$out/standings-$2.png"
}

# Opens the list's popup menu and picks the item `n` from its end.
popup_item_from_end() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 3)) click 3
  sleep 0.5
  for _ in $(seq "$1"); do xdotool key Up; done
  xdotool key Return
}

# Types a file name into the program's file dialog.
save_as() {
  local dialog
  dialog=$(window_named "$1")
  keys_to "$dialog" key ctrl+a
  keys_to "$dialog" type --delay 10 "$2"
  keys_to "$dialog" key Return
  for _ in $(seq 50); do [ -s "$2" ] && break; sleep 0.1; done
  [ -s "$2" ] || fail "$2 not written"
}

start
step "import the award list (from the popup: its place does not depend on the screen's scale)"
popup_item_from_end 7
keys_to "$(window_named 'Bestätigung')" key Return
for _ in $(seq 100); do [ -s QXDIPD.DAT ] && [ ! -e QXDIPDT.DIA ] && break; sleep 0.1; done
sleep 1
step "read the log from the popup"
popup_item_from_end 4
dialog=$(window_named 'Logbuch einlesen')
keys_to "$dialog" type --delay 10 "$work/log.adi"
keys_to "$dialog" key Return
keys_to "$(window_named 'Information')" key Return
step "open the standings from the popup and filter to award 28"
popup_item_from_end 2
stand=$(window_named 'Diplomstand')
sleep 1
snap "$stand" all
keys_to "$stand" type --delay 20 "28"
sleep 0.5
snap "$stand" filtered
keys_to "$stand" key alt+x
save_as 'Liste exportieren' "$work/stand.csv"
grep -q '^28,.*,dxcc,3,2,2,25,23'$'\r''$' "$work/stand.csv" || fail "award 28: $(cat "$work/stand.csv")"
step "award 28 in depth"
keys_to "$stand" key Tab Tab Down Up
sleep 0.3
snap "$stand" cursor
keys_to "$stand" key Return
units=$(window_named 'Diplom 28: .*')
sleep 0.5
snap "$units" units
keys_to "$units" key alt+c
save_as 'Liste exportieren' "$work/karten.csv"
grep -q ',OE3XYZ,31.12.2023,23:59,40m,CW' "$work/karten.csv" || fail "unconfirmed: $(cat "$work/karten.csv")"
[ "$(grep -c . "$work/karten.csv")" -eq 2 ] || fail "more than the one unconfirmed unit"
step "block Austria's one contact: clicked in the units' table, then Alt+G"
# Austria's row lies at (100, 119) at scale 1; Qt scales every coordinate by the factor.
scaled() { awk -v v="$1" -v f="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d", v * f }'; }
xdotool mousemove --window "$units" "$(scaled 100)" "$(scaled 119)" click 1
sleep 0.3
keys_to "$units" key alt+g
for _ in $(seq 50); do [ -s Diplommarken.txt ] && break; sleep 0.1; done
grep -q '^28;OE3XYZ;31.12.2023;2359;40m;CW;gesperrt'$'\r''$' Diplommarken.txt \
  || fail "marks file: $(cat Diplommarken.txt 2> /dev/null)"
sleep 0.5
snap "$units" blocked
keys_to "$units" key Escape
keys_to "$stand" key alt+x
save_as 'Liste exportieren' "$work/stand2.csv"
grep -q '^28,.*,dxcc,2,2,2,25,23'$'\r''$' "$work/stand2.csv" || fail "after the mark: $(cat "$work/stand2.csv")"
step "what a contact with OE1AAA would be good for: Alt+W, the call typed"
keys_to "$stand" key alt+w
keys_to "$stand" type --delay 20 "OE1AAA"
sleep 0.5
snap "$stand" useful
keys_to "$stand" key Escape
step "done"
keys_to "$wid" key alt+F4 || true
kill "$pid" 2>/dev/null || true
