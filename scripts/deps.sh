#!/usr/bin/env bash
# Installs the Debian packages the project needs, and nothing when everything
# is present already (then it needs no root either).
#   deps.sh run    what building and running the program needs
#   deps.sh test   that, and what the tests, the fuzz targets and the benches need
set -euo pipefail

kind=${1:-test}
case "$kind" in
  run|test) ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

# Building and running the program.
packages=(
  cmake ninja-build g++ pkg-config bison flex
  zlib1g-dev libpng-dev libjpeg-dev libcurl4-openssl-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0 libglu1-mesa
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libopenal-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfluidsynth-dev timgm6mb-soundfont
  libwxgtk3.2-dev libwxgtk-gl3.2-1 libgtk-3-dev
  libwebkit2gtk-4.1-dev
  shared-mime-info desktop-file-utils xdg-utils
)
if [ "$kind" = test ]; then
  packages+=(
    # faster rebuilds and links
    ccache mold
    # the test, benchmark and fuzz frameworks (clang with libFuzzer: scripts/fuzz-smoke.sh)
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
    # the window tests: virtual X servers with a window manager, input events,
    # a Wayland desktop with XWayland
    xvfb xauth openbox x11-utils libx11-dev libxtst-dev weston xwayland
    # a locale with a decimal comma, and the chat tests' own IRC server
    locales ngircd
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "tovel needs these Debian packages to $( [ "$kind" = run ] && echo "build and run" || echo "build and test" ): ${missing[*]}"
  if [ -n "$SUDO" ]; then echo "Installing them with sudo (root rights are asked for once)."; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$kind" = test ] || exit 0

# The chat tests start an IRC server of their own: the system's ngircd service
# stays stopped and disabled.
if dpkg-query -W -f='${Status}' ngircd 2>/dev/null | grep -q 'install ok installed'; then
  if [ -n "$(systemctl is-enabled ngircd 2>/dev/null | grep -x enabled)" ] || pgrep -x ngircd >/dev/null 2>&1; then
    if command -v systemctl >/dev/null 2>&1; then
      $SUDO systemctl disable --now ngircd >/dev/null 2>&1 || true
    fi
    if command -v service >/dev/null 2>&1; then $SUDO service ngircd stop >/dev/null 2>&1 || true; fi
    if command -v update-rc.d >/dev/null 2>&1; then $SUDO update-rc.d ngircd disable >/dev/null 2>&1 || true; fi
  fi
fi

# A locale with a decimal comma, so tests can check that text formats ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  echo "Generating the de_DE.UTF-8 locale for the tests of number formats."
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
