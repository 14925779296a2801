#!/usr/bin/env bash
# Runs a command under a virtual X server of its own, so that window tests
# never share a display with whatever else runs on the machine. Xvfb picks a
# free display number itself (-displayfd) and says it once it accepts clients;
# the server goes when the command ends. A window manager (openbox) runs on it
# as on every desktop: it maps windows later than a bare server does, puts
# frames around them and answers full-screen and maximise requests, and the
# command starts only once it has taken the root window. Without Xvfb the
# command runs with no display, and the window tests skip.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-display: no Xvfb; running without a display" >&2
  unset DISPLAY
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/tovel-xvfb.XXXXXX")
server=""
manager=""
stop() {
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$manager"
  stop "$server"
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

# The manager has taken the root window once it names its check window there
# (_NET_SUPPORTING_WM_CHECK); it sets that after it redirects the root's maps.
if command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
  # Its own empty configuration home: no user's menus, themes or autostart.
  mkdir -p "$dir/config"
  XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  manager=$!
  taken=""
  for _ in $(seq 1 600); do
    if xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      taken=1
      break
    fi
    if ! kill -0 "$manager" 2>/dev/null; then break; fi
    sleep 0.05
  done
  if [ -z "$taken" ]; then
    echo "with-display: openbox did not take the display:" >&2
    cat "$dir/openbox.log" >&2
    exit 1
  fi
else
  echo "with-display: no openbox or xprop; running without a window manager" >&2
fi

status=0
"$@" || status=$?
exit "$status"
