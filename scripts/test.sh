#!/usr/bin/env bash
# Checks that every include runs down the layers, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (each layer also linked on its
# own against the layers below it), runs all tests, and gives each fuzz target
# a few seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/deps.sh test
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEL_SANITIZE=ON -DTOVEL_BUILD_BENCH=ON -DTOVEL_LAYER_CHECK=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
bash scripts/fuzz-smoke.sh
