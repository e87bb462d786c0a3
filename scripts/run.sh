#!/usr/bin/env bash
# Sets everything up, builds and starts the program in its demonstration program folder
# (build/demo). The sample published list (DIPLOME.DBF and DIPLOME.DBT from samples/) lies there,
# so that the first click on "Varnok-Datenbank einlesen" fills the list. The program keeps its
# record files in that folder from run to run.
#
# With arguments, the command-line companion diplomctl runs in the same folder instead, e.g.
#   scripts/run.sh list Diplomnummer
#   scripts/run.sh search --similar Burgen
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DDIPLOME_TESTS=OFF -DDIPLOME_BENCH=OFF > /dev/null
demo=build/demo
mkdir -p "$demo"
for f in DIPLOME.DBF DIPLOME.DBT; do
  [ -f "$demo/$f" ] || cp "samples/$f" "$demo/"
done
if [ $# -gt 0 ]; then
  exec build/tools/diplomctl --dir "$demo" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no graphical display (DISPLAY is not set); start it from a desktop session," >&2
  echo "or use the command-line companion: scripts/run.sh list" >&2
  exit 1
fi
cd "$demo"
exec ../forms/diplome
