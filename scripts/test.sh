#!/usr/bin/env bash
# Sets everything up, builds once and runs all tests; then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole suite once more. Ends with ctest's summary.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh || exit 1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)

./scripts/build.sh build || exit 1
ctest --test-dir build --output-on-failure -j "$jobs"
plain=$?

./scripts/build.sh build-asan -DDIPLOME_SANITIZE=ON -DDIPLOME_BENCH=OFF || exit 1
echo
echo "=== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer ==="
ctest --test-dir build-asan --output-on-failure -j "$jobs"
sanitized=$?

if [ $plain -ne 0 ]; then
  echo "the plain test pass failed (see above)"
fi
[ $plain -eq 0 ] && [ $sanitized -eq 0 ]
