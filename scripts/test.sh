#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs all tests (core
# tests, and window tests under Xvfb). With --sanitize the build and the tests
# run with AddressSanitizer and UndefinedBehaviorSanitizer in ./build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=build-asan
  ./scripts/build.sh -DGRABIX_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=0
  export UBSAN_OPTIONS=print_stacktrace=1
else
  ./scripts/build.sh
fi
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
