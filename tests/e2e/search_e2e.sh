#!/usr/bin/env bash
# End-to-end test of the extended search in the real program, driven from outside with xdotool
# under an X server of its own (run through xvfb-run):
#
#   search_e2e.sh DIPLOME DIPLOMCTL SAMPLES OUTDIR
#
# Many results: the grid scrolls, Down pressed past the sixth row keeps the highlighted row in
# view, and "Übernehmen" puts the list on that award. "Suche starten" twice lists each hit once.
# Found awards deleted and the window cancelled: the list's award is one that still exists. The
# award under the list's cursor is learnt from the application sheet's PDF (Diplomantrag-NR.pdf),
# the grid's rows from `diplomctl search`, which lists them in the grid's order.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
diplome=$(realpath "$1") diplomctl=$(realpath "$2") samples=$(realpath "$3")
mkdir -p "$4"
out=$(realpath "$4")
work=$(mktemp -d)
pid=""
cleanup() {
  # The program ended and waited for first: one still writing into the folder fails its removal.
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [ -n "${KEEP_E2E:-}" ] || rm -rf "$work" || true
}
trap cleanup EXIT
cp "$samples/DIPLOME.DBF" "$samples/DIPLOME.DBT" "$work/"
cd "$work"
export QT_QPA_PLATFORM=xcb
source "$here/e2e_lib.sh"

# The search window's grid, in the window: 6 pixels in, 258 down; a title row, then 19 pixels a
# row; the highlight of the current row is navy.
grid_x=8 grid_y=260 row_h=19

# The numbers of the awards a search finds, in the grid's order.
found_numbers() {
  "$diplomctl" --dir "$work" search "$@" | cut -c8-15 | tr -d ' '
}

# "erweiterte Suche", the fourth button of the row from the left; sets sw.
open_search() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" 236 $((HEIGHT - 82)) click 1
  sw=$(window_named 'erweiterte Suche')
  sleep 0.3
}

# "Suche starten" by its mnemonic, and time for the search.
start_search() {
  keys_to "$sw" key alt+s
  sleep 1.5
}

# The number of navy pixels in the grid's data rows of a capture.
highlight_pixels() {
  /usr/bin/convert "$out/$1.png" -crop 480x$((row_h * 6))+$grid_x+$((grid_y + row_h)) +repage \
    txt:- | grep -c '#000080' || true
}

# Whether a data row of the grid holds text in a capture (0: blank).
row_ink() {
  local y=$((grid_y + row_h * $2 + 2))
  /usr/bin/convert "$out/$1.png" -crop 470x14+$((grid_x + 2))+$y +repage -colorspace gray \
    -format '%[fx:standard_deviation*1000>5]' info:
}

# The file dialogs' folders are kept in the settings of this run, not in the user's.
export XDG_CONFIG_HOME=$work/config

# The list's first row, in the main window; the list is put on a found award in the cursor's row.
list_row1_y=154

# "Diplomantrag drucken" from the popup of the list's first row (the fifth entry from the end,
# before the log's two, the standings and the station data): the number of the award there, from
# the name of the PDF, which the save dialog proposes and which is put into the program folder.
# Empty when no sheet was made.
cursor_award() {
  rm -f Diplomantrag-*.pdf
  xdotool mousemove --window "$wid" 300 $list_row1_y click 3
  sleep 0.5
  xdotool key Up Up Up Up Up Return
  keys_to "$(window_named 'Diplomantrag als PDF speichern')" key Home
  xdotool type "$work/"
  xdotool key Return
  local pdf=""
  for _ in $(seq 50); do
    pdf=$(ls Diplomantrag-*.pdf 2>/dev/null | head -1 || true)
    [ -n "$pdf" ] && break
    sleep 0.1
  done
  sleep 0.5
  keys_to "$(window_named 'Information')" key Return   # the note naming the PDF, or the error
  pdf=${pdf#Diplomantrag-}
  echo "${pdf%.pdf}"
}

step "import with diplomctl, the expected results"
"$diplomctl" --dir "$work" import > /dev/null 2>&1
mapfile -t many < <(found_numbers --similar Berlin)
mapfile -t two < <(found_numbers "Berge-Award Berlin")
[ "${#many[@]}" -ge 12 ] || fail "only ${#many[@]} results for Berlin"
[ "${#two[@]}" -ge 2 ] || fail "only ${#two[@]} results for Berge-Award Berlin"
start
xdotool mousemove --window "$wid" 300 $list_row1_y click 1   # the cursor in the first row

step "many results: Down past the sixth row, the highlight in view, Übernehmen takes it"
open_search
keys_to "$sw" type --delay 20 "Berlin"
keys_to "$sw" key Tab Tab Tab Tab space   # "auch ähnliche Begriffe suchen"
start_search
xdotool mousemove --window "$sw" 200 $((grid_y + row_h + 9)) click 1   # the first row
for _ in $(seq 10); do keys_to "$sw" key Down; sleep 0.05; done
sleep 0.3
grab "$sw" e2e-search-scrolled
[ "$(highlight_pixels e2e-search-scrolled)" -gt 1000 ] || fail "the highlighted row left the grid"
keys_to "$sw" key Return   # "Übernehmen"
sleep 0.5
taken=$(cursor_award)
[ "$taken" = "${many[10]}" ] || fail "the list shows $taken, the highlighted row was ${many[10]}"
echo "e2e: row 11 (${many[10]}) highlighted in view and taken over"

step "Suche starten twice: each hit once"
open_search
keys_to "$sw" type --delay 20 "Berge-Award Berlin"
start_search
start_search
grab "$sw" e2e-search-twice
n=${#two[@]}
[ "$(row_ink e2e-search-twice "$n")" = 1 ] || fail "row $n is empty"
[ "$(row_ink e2e-search-twice $((n + 1)))" = 0 ] || fail "row $((n + 1)) shows a doubled hit"
keys_to "$sw" key Escape
sleep 0.5

step "delete found, then Abbrechen: the deleted awards are gone from the list"
open_search
keys_to "$sw" type --delay 20 "Berge-Award Berlin"
start_search
xdotool mousemove --window "$sw" 200 $((grid_y + row_h + 9)) click 1
keys_to "$sw" key Return   # "Übernehmen": the list on a found award
sleep 0.5
open_search
keys_to "$sw" type --delay 20 "Berge-Award Berlin"
start_search
xdotool mousemove --window "$sw" 196 419 click 1   # "gefundene Einträge ... löschen"
keys_to "$(window_named 'Bestätigung')" key Return
sleep 0.5
keys_to "$sw" key Escape   # "Abbrechen"
sleep 0.5
grab "$wid" e2e-after-delete
now=$(cursor_award)
[ -n "$now" ] || fail "no sheet: the list's award cannot be read"
for gone in "${two[@]}"; do
  [ "$now" != "$gone" ] || fail "the list still shows the deleted award $gone"
done
echo "e2e: after deleting ${two[*]} the list stands on $now"

click_from_right 135 82   # "Schließen"
wait_end
step "ok"
