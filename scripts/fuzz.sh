#!/usr/bin/env bash
# Fuzzes the dump receiver and the raster decoder with libFuzzer for SECONDS
# (default 60): builds the harness with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-fuzz (or $FUZZ_BUILD_DIR), then runs it
# on the seeds in fuzz/seeds and the growing corpus in fuzz/corpus-run.
# Findings are written as fuzz/crash-*, fuzz/leak-*, fuzz/timeout-*; the exit
# status is non-zero when there was one.
#
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGRABIX_FUZZ=ON -DGRABIX_SANITIZE=ON -DGRABIX_BUILD_TESTS=OFF -DGRABIX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_dump

mkdir -p fuzz/corpus-run
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$build/fuzz_dump" -max_total_time="$seconds" -print_final_stats=1 \
  -dict=fuzz/dump.dict -artifact_prefix=fuzz/ "$@" fuzz/corpus-run fuzz/seeds
