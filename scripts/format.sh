#!/usr/bin/env bash
# Formats C++ sources with clang-format and the root .clang-format. Usage: scripts/format.sh
# [FILE...]; without files, every tracked *.cpp and *.h. Only *.cpp and *.h are ever formatted:
# clang-format would also rewrite CMake files (and mangle their comments), so those are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  files=()
  for f in "$@"; do
    case "$f" in
      *.cpp | *.h) files+=("$f") ;;
      *) echo "format.sh: skipped $f (only *.cpp and *.h are formatted)" >&2 ;;
    esac
  done
fi
[ ${#files[@]} -eq 0 ] || clang-format -i "${files[@]}"
