#!/usr/bin/env bash
# Runs a command on a Wayland desktop of its own: weston's headless backend,
# with XWayland (its X11 support) unless the first argument is --no-xwayland.
# WAYLAND_DISPLAY names the compositor; DISPLAY names XWayland's X server, or is
# unset without it. weston needs a private runtime folder (mode 0700). Without
# weston the command runs with no display, and the tests that need one skip.
set -euo pipefail

xwayland=1
if [ "${1:-}" = "--no-xwayland" ]; then
  xwayland=""
  shift
fi

if ! command -v weston >/dev/null 2>&1 || { [ -n "$xwayland" ] && ! command -v Xwayland >/dev/null 2>&1; }; then
  echo "with-wayland: no weston or Xwayland; running without a display" >&2
  unset DISPLAY WAYLAND_DISPLAY
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tovel-wayland.XXXXXX")
chmod 700 "$dir"
compositor=""
cleanup() {
  if [ -n "$compositor" ]; then
    kill "$compositor" 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

export XDG_RUNTIME_DIR="$dir"
socket="tovel-$$"
options=(--backend=headless-backend.so --socket="$socket" --idle-time=0 --log="$dir/weston.log")
if [ -n "$xwayland" ]; then options+=(--xwayland); fi
weston "${options[@]}" >/dev/null 2>&1 &
compositor=$!

# Ready once the socket is there and, with XWayland, once weston names the X
# display it listens on (XWayland itself starts with its first client).
number=""
for _ in $(seq 1 1200); do
  if [ -S "$dir/$socket" ]; then
    if [ -z "$xwayland" ]; then break; fi
    number=$(sed -n 's/.*xserver listening on display :\([0-9]*\).*/\1/p' "$dir/weston.log" | head -n 1)
    if [ -n "$number" ]; then break; fi
  fi
  if ! kill -0 "$compositor" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ ! -S "$dir/$socket" ] || { [ -n "$xwayland" ] && [ -z "$number" ]; }; then
  echo "with-wayland: weston did not start:" >&2
  cat "$dir/weston.log" >&2
  exit 1
fi

export WAYLAND_DISPLAY="$socket"
if [ -n "$xwayland" ]; then export DISPLAY=":$number"; else unset DISPLAY; fi
status=0
"$@" || status=$?
exit "$status"
