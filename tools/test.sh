#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer; between them the quick suite
# (all but the tests labelled slow) in a Debug build, where the asserts are on.
# Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXIL_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
(cd build-test && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DVEXIL_TESTS=ON >/dev/null
cmake --build build-debug -j"$jobs"
(cd build-debug && ctest --output-on-failure -LE slow -j"$jobs")
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXIL_SANITIZE=ON -DVEXIL_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")
# Every fuzz target for 30 seconds over its corpus; fails on any finding.
bash tools/fuzz/run.sh 30
