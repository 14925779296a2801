#!/usr/bin/env bash
# Runs a command under a virtual X server of its own, so that window tests
# never share a display with whatever else runs on the machine. Xvfb picks a
# free display number itself (-displayfd) and says it once it accepts clients;
# the server goes when the command ends. Without Xvfb the command runs with
# no display, and the window tests skip.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: no Xvfb; running without a display" >&2
  unset DISPLAY
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tovel-xvfb.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/ready" 2>"$dir/xvfb.log" &
server=$!
number=""
if ! read -r -t 60 number <"$dir/ready" || [ -z "$number" ]; then
  echo "with-display: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
