#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree a packager
# would ship: the program and its libraries (all found), the data with the
# example plug-in and no plug-in made for the tests, the desktop entry with its
# icon, the MIME type, and the notices of the libraries used.
#   check-install.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

for f in bin/tovel lib/tovel/libtovel_engine.so lib/tovel/tovel_download.so lib/tovel/tovel_midi.so \
         lib/tovel/tovel_movie.so lib/tovel/tovel_sound.so lib/tovel/tovel_webview.so \
         share/tovel/mWstuff/mWDlls/mWDll.so share/tovel/panel share/applications/tovel.desktop \
         share/mime/packages/tovel.xml share/icons/hicolor/48x48/apps/tovel.png \
         share/icons/hicolor/256x256/apps/tovel.png share/icons/hicolor/scalable/apps/tovel.svg \
         share/doc/tovel/NOTICES; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/tovel" ] || fail "bin/tovel is not executable"
if missing=$(ldd "$prefix/bin/tovel" 2>&1 | grep 'not found'); then
  fail "the installed program does not find: $missing"
fi

# Plug-ins made for the tests stay out of the install and out of the build's
# data root, which a program in the build seeds its users' data folders from.
for folder in "$prefix" "$build/data"; do
  tests=$(find "$folder" -name 'test*.so' 2>/dev/null)
  [ -z "$tests" ] || fail "test plug-ins in $folder: $tests"
done

grep -qx 'Icon=tovel' "$prefix/share/applications/tovel.desktop" || fail "the desktop entry names no icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/tovel.desktop" || fail "desktop-file-validate"
fi

# Installed without DESTDIR, the prefix's MIME and desktop databases are
# rebuilt where the tools are there: .wrl is a world, and tovel opens it.
if command -v update-mime-database >/dev/null 2>&1; then
  grep -q 'model/vrml:\*\.wrl$' "$prefix/share/mime/globs2" 2>/dev/null ||
    fail "the MIME database under the prefix does not know .wrl"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  grep -q '^model/vrml=.*tovel\.desktop' "$prefix/share/applications/mimeinfo.cache" 2>/dev/null ||
    fail "the desktop database under the prefix does not offer tovel for model/vrml"
fi
# Into a staging folder (DESTDIR), as a packager installs, neither database is
# touched: the package's triggers rebuild them on the target.
stage=$(mktemp -d)
trap 'rm -rf "$prefix" "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr/local >/dev/null || fail "cmake --install with DESTDIR"
[ -e "$stage/usr/local/share/mime/packages/tovel.xml" ] || fail "the staged install has no MIME type"
for made in share/mime/globs2 share/mime/mime.cache share/applications/mimeinfo.cache; do
  [ ! -e "$stage/usr/local/$made" ] || fail "the staged install made $made"
done

for library in zlib libpng IJG libcurl wxWidgets GTK Mesa GLU FreeType fontconfig 'OpenAL Soft' FluidSynth \
               TimGM6mb FFmpeg WebKitGTK; do
  grep -q "$library" "$prefix/share/doc/tovel/NOTICES" || fail "the notices do not credit $library"
done

if [ "$failures" -gt 0 ]; then
  echo "the installed tree has $failures problem(s)"
  exit 1
fi
echo "the installed tree is complete"
