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
  PkgConfig::FONTCONFIG OpenAL::OpenAL PkgConfig::FFMPEG PkgConfig::WEBKIT ${CMAKE_DL_LIBS})

# The script scanner and grammar are generated at build time.
find_package(BISON 3.0 REQUIRED)
find_package(FLEX 2.6 REQUIRED)
set(TOVEL_SCRIPT_GEN ${CMAKE_BINARY_DIR}/generated/script)
file(MAKE_DIRECTORY ${TOVEL_SCRIPT_GEN})
BISON_TARGET(ScriptGrammar ${PROJECT_SOURCE_DIR}/src/script/ScriptGrammar.y ${TOVEL_SCRIPT_GEN}/ScriptGrammar.cpp
  DEFINES_FILE ${TOVEL_SCRIPT_GEN}/ScriptGrammar.hpp)
FLEX_TARGET(ScriptScanner ${PROJECT_SOURCE_DIR}/src/script/ScriptScanner.l ${TOVEL_SCRIPT_GEN}/ScriptScanner.cpp)
ADD_FLEX_BISON_DEPENDENCY(ScriptScanner ScriptGrammar)
set_source_files_properties(${BISON_ScriptGrammar_OUTPUTS} ${FLEX_ScriptScanner_OUTPUTS} PROPERTIES COMPILE_OPTIONS "-w")
target_sources(tovel_engine PRIVATE ${BISON_ScriptGrammar_OUTPUTS} ${FLEX_ScriptScanner_OUTPUTS})
target_include_directories(tovel_engine PRIVATE ${TOVEL_SCRIPT_GEN})
