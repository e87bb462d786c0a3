#!/usr/bin/env bash
# Sets everything up, builds and starts the program. Until the windowed program exists this starts
# the record-file tool; arguments are passed on (for example: scripts/run.sh stat QXDIPD).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DDIPLOME_TESTS=OFF > /dev/null
if [ -x build/app/diplome ]; then
  exec build/app/diplome "$@"
fi
exec build/tools/ifdtool "$@"
