# The steps the end-to-end tests share: starting the program, finding its windows, clicking and
# typing into them. The caller sets diplome, work and pid (started programs are its to end).
fail() { echo "e2e: $*" >&2; exit 1; }
step() { echo "e2e: $*"; }

# Starts the program and waits for its window; sets pid and wid.
start() {
  "$diplome" > "$work/diplome.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 300); do
    wid=$(xdotool search --onlyvisible --name '^Diplome \(Version 3\.1\)$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up: $(cat "$work/diplome.log")"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window"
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

# The visible window with that caption (a message box or a form), waiting up to five seconds.
window_named() {
  local w=""
  for _ in $(seq 50); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  fail "no window \"$1\""
}

# Keys typed into a window as a person types them (there is no window manager to focus it).
keys_to() {
  local w=$1
  shift
  xdotool windowfocus --sync "$w"
  xdotool "$@"
}


# "Varnok-Datenbank einlesen" with its question answered "Ja"; waits for the import's end.
import_list() {
  click_from_right 253 82
  keys_to "$(window_named 'Bestätigung')" key Return   # "Ja" is the default button
  for _ in $(seq 100); do [ -s QXDIPD.DAT ] && [ ! -e QXDIPDT.DIA ] && break; sleep 0.1; done
  sleep 1
}

# A capture of a window as PNG.
grab() {
  xwd -id "$1" -silent > "$out/$2.xwd"
  /usr/bin/convert "xwd:$out/$2.xwd" "$out/$2.png"
  rm -f "$out/$2.xwd"
}
