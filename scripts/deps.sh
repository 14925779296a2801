#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Does nothing when
# everything is present already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache mold
  # clang and its libFuzzer runtime: the fuzz targets (scripts/fuzz-smoke.sh)
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libcurl4-openssl-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  libglu1-mesa bison flex
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libopenal-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfluidsynth-dev timgm6mb-soundfont
  locales
  libwxgtk3.2-dev libwxgtk-gl3.2-1 libglx-mesa0 xvfb xauth
  openbox x11-utils libx11-dev libxtst-dev weston xwayland
  shared-mime-info xdg-utils
  libwebkit2gtk-4.1-dev
  ngircd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The chat tests start an IRC server of their own: the system's ngircd service
# stays stopped and disabled.
if dpkg-query -W -f='${Status}' ngircd 2>/dev/null | grep -q 'install ok installed'; then
  if command -v systemctl >/dev/null 2>&1; then
    $SUDO systemctl disable --now ngircd >/dev/null 2>&1 || true
  fi
  if command -v service >/dev/null 2>&1; then $SUDO service ngircd stop >/dev/null 2>&1 || true; fi
  if command -v update-rc.d >/dev/null 2>&1; then $SUDO update-rc.d ngircd disable >/dev/null 2>&1 || true; fi
fi

# A locale with a decimal comma, so tests can check that text formats ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
