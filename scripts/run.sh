#!/usr/bin/env bash
# Builds the program and starts it on its default world, the way a new user
# meets it: the data folder $XDG_DATA_HOME/tovel (~/.local/share/tovel) is
# seeded from data/ without overwriting anything, the example plug-in goes into
# its mWstuff/mWDlls/, and the program runs there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tovel needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  exit 1
fi
bash scripts/deps.sh
build=build/run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tovel mWDll
data="${XDG_DATA_HOME:-$HOME/.local/share}/tovel"
mkdir -p "$data"
cp -rn "$root/data/." "$data/"
# The example plug-in is a build product: the fresh one replaces an older copy.
# Plug-ins load only from a folder that nobody else may write to.
install -d -m 755 "$data/mWstuff" "$data/mWstuff/mWDlls"
install -m 755 "$build/data/mWstuff/mWDlls/mWDll.so" "$data/mWstuff/mWDlls/mWDll.so"
cd "$data"
exec "$root/$build/tovel" "$@"
