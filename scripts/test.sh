#!/usr/bin/env bash
# Sets everything up, builds once and runs all tests; then a short run of the fuzz target of
# ifdtool's checks (clang, libFuzzer), beside the build again with AddressSanitizer and
# UndefinedBehaviorSanitizer; last, the whole suite once more in that build. Ends with ctest's
# summary.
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

# The fuzz run: builds the targets and runs each in turn; its status is the run's result.
fuzz_run() {
  echo
  echo "=== fuzz targets (ifdtool's checks; the readers of outside files), a short run ==="
  # New inputs go to build-fuzz/corpus; the seeds in tests/fuzz/corpus are only read.
  local fuzzed=1
  readers=(import texts owndata adif)
  fuzz_targets=(verify_fuzz "${readers[@]/%/_fuzz}")
  fuzz_launcher=()
  if command -v ccache > /dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
    fuzz_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  if CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja "${fuzz_launcher[@]}" \
      > build-fuzz.configure.log 2>&1 \
      && cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"; then
    mkdir -p build-fuzz/corpus
    build-fuzz/verify_fuzz -max_total_time=25 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
      build-fuzz/corpus tests/fuzz/corpus 2>&1 | grep -E "DONE|^stat::|ERROR|runtime error|SUMMARY"
    fuzzed=${PIPESTATUS[0]}
    # The readers of outside files, a few seconds each. These targets work in a folder of their own
    # as the current directory, so every path they are given is absolute.
    root=$PWD
    for target in "${readers[@]}"; do
      echo "--- ${target}_fuzz"
      mkdir -p "build-fuzz/corpus-$target"
      "build-fuzz/${target}_fuzz" -max_total_time=5 -print_final_stats=1 \
        -artifact_prefix="$root/build-fuzz/$target-" "$root/build-fuzz/corpus-$target" \
        "$root/tests/fuzz/corpus-$target" 2>&1 | grep -E "DONE|^stat::|ERROR|runtime error|SUMMARY"
      [ "${PIPESTATUS[0]}" -eq 0 ] || fuzzed=1
    done
    # The log reader once over a large input (5 MB: a confirmation download many times, then
    # inputs a reader searching ahead from every "<" takes quadratic time on): a quadratic path
    # shows as a timeout.
    echo "--- adif_fuzz, one large input"
    python3 - build-fuzz/large-input.adi <<'PY'
import sys
lotw = open("tests/userlog/logs/read-lotw-download.adi", "rb").read()
parts = [lotw * 300, b"<EOH><COMMENT:1000000>" + b"<" * 1000000 + b" <EOR>", b"<EOR>" * 200000,
         b"<" * 1000000, b"<A:1" * 250000]
open(sys.argv[1], "wb").write(b"".join(parts))
PY
    build-fuzz/adif_fuzz -timeout=30 -artifact_prefix="$root/build-fuzz/adif-large-" \
      build-fuzz/large-input.adi 2>&1 | grep -E "Executed|ERROR|SUMMARY"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fuzzed=1
  else
    cat build-fuzz.configure.log
  fi
  return $fuzzed
}

# Fuzzing is one process at a time: the fuzz run goes on beside the sanitizer tree's build, which
# takes the other core, and its report is shown once that build is done, where it stood before.
fuzz_run > build-fuzz.log 2>&1 &
fuzz_pid=$!
./scripts/build.sh build-asan -DDIPLOME_SANITIZE=ON -DDIPLOME_BENCH=OFF
asan_built=$?
wait $fuzz_pid
fuzzed=$?
cat build-fuzz.log
if [ $plain -ne 0 ]; then
  echo "the plain test pass failed (see above)"
fi
if [ $fuzzed -ne 0 ]; then
  echo "the fuzz run failed (see above; the input is in build-fuzz/)"
fi
[ $asan_built -eq 0 ] || exit 1
echo
echo "=== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer ==="
ctest --test-dir build-asan --output-on-failure -j "$jobs"
sanitized=$?

[ $plain -eq 0 ] && [ $sanitized -eq 0 ] && [ $fuzzed -eq 0 ]
