#!/usr/bin/env bash
# A short run of every libFuzzer target: builds them with clang, the sanitizers
# and the engine's layers instrumented (build/fuzz), then runs each for a few
# seconds (TOVEL_FUZZ_SECONDS, 4 by default) on its seed corpus of our own,
# tests/fuzz/seeds/<Name>. What a run finds new goes to a temporary folder; a
# crash, leak or hang fails the script and leaves the input that caused it in
# build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${TOVEL_FUZZ_SECONDS:-4}
jobs=${TOVEL_FUZZ_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVEL_SANITIZE=ON -DTOVEL_FUZZ=ON \
  -DTOVEL_BUILD_TESTS=OFF -DTOVEL_BUILD_BENCH=OFF >/dev/null
names=()
for seeds in tests/fuzz/seeds/*/; do names+=("$(basename "$seeds")"); done
cmake --build "$build" -j "$jobs" --target "${names[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp
failed=0
for name in "${names[@]}"; do
  mkdir -p "$work/$name"
  if "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 \
      -artifact_prefix="$PWD/$build/artifacts/$name-" "$work/$name" "tests/fuzz/seeds/$name" >"$work/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'DONE.*' "$work/$name.log" | tail -1)"
  else
    echo "fuzz_$name failed:"
    tail -n 60 "$work/$name.log"
    failed=1
  fi
done
exit $failed
