#!/usr/bin/env bash
# Builds the program and starts it on its default world, the way a new user
# meets it. The program seeds its data folder $XDG_DATA_HOME/tovel
# (~/.local/share/tovel) itself, from the data built beside it, without
# overwriting anything there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tovel needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  exit 1
fi
bash scripts/deps.sh run
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tovel
exec "$root/$build/tovel" "$@"
