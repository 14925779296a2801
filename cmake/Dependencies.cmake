# System libraries the engine links. Each service's library is found here once,
# so the choice of back end stays in one place.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
# URL downloads (the download layer in src/platform only).
find_package(CURL REQUIRED)
# OpenGL for the Direct3D stand-in: libOpenGL (no GLX) and EGL, so the device
# can run without a display on Mesa's surfaceless platform.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
# Glyph outlines for text geometry (the glyph-outline layer in src/platform only):
# FreeType reads the outlines, fontconfig picks the font file for a family.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Sound output (the sound layer in src/platform only): OpenAL Soft.
find_package(OpenAL REQUIRED)
# Movie decoding (the multimedia stream of movie textures only): FFmpeg's
# demuxers, decoders, scaler and sound converter.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
# Web pages shown on textures (the web view layer in src/platform only):
# WebKitGTK 4.1 with GTK 3, the toolkit wxWidgets runs on.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# MIDI sounds (the MIDI synthesizer layer in src/platform only): FluidSynth,
# linked by the module tovel_midi alone, which is loaded on the first MIDI sound.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
