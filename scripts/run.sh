#!/usr/bin/env bash
# Sets everything up, builds and starts the program. Until the windowed program exists this runs
# the command-line companion diplomctl in a demonstration program directory (build/demo) that holds
# the sample published list, imported on the first run. Arguments are passed on to diplomctl
# (default: "list", the award list in name order); for example:
#   scripts/run.sh search --similar Burgen
#   scripts/run.sh show 28
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DDIPLOME_TESTS=OFF > /dev/null
if [ -x build/app/diplome ]; then
  exec build/app/diplome "$@"
fi
demo=build/demo
mkdir -p "$demo"
if [ ! -f "$demo/QXDIPDT.DAT" ]; then
  cp samples/DIPLOME.DBF samples/DIPLOME.DBT "$demo/"
  build/tools/diplomctl --dir "$demo" import
fi
if [ $# -eq 0 ]; then
  set -- list
fi
exec build/tools/diplomctl --dir "$demo" "$@"
