# The engine: every subsystem except the application shell (src/app) and the
# example plug-in (src/mWstuff/mWDlls). It is a shared library so that the
# static initialisers that register type records always run, whoever links it.
file(GLOB_RECURSE TOVEL_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp
  ${PROJECT_SOURCE_DIR}/src/*.c)
list(FILTER TOVEL_ENGINE_SOURCES EXCLUDE REGEX "/src/app/")
list(FILTER TOVEL_ENGINE_SOURCES EXCLUDE REGEX "/src/mWstuff/mWDlls/")

add_library(tovel_engine SHARED ${TOVEL_ENGINE_SOURCES})
target_include_directories(tovel_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tovel_engine PUBLIC Threads::Threads ZLIB::ZLIB
  PRIVATE PNG::PNG JPEG::JPEG CURL::libcurl OpenGL::OpenGL OpenGL::EGL PkgConfig::FREETYPE
  PkgConfig::FONTCONFIG ${CMAKE_DL_LIBS})
