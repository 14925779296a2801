# The engine: every subsystem except the application shell (src/app) and the
# example plug-in (src/mWstuff/mWDlls). It is a shared library so that the
# static initialisers that register type records always run, whoever links it.
file(GLOB_RECURSE TOVEL_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp
  ${PROJECT_SOURCE_DIR}/src/*.c)
list(FILTER TOVEL_ENGINE_SOURCES EXCLUDE REGEX "/src/app/")
list(FILTER TOVEL_ENGINE_SOURCES EXCLUDE REGEX "/src/mWstuff/mWDlls/")

# Modules: the services whose system libraries are heavy to load (web pages,
# sound, MIDI, movies, downloads) are libraries of their own, which the engine
# opens on first use (platform/DynamicLibrary.h), so that a process that never
# shows a page, plays a sound or a movie never loads them. They sit beside the engine library
# and link nothing of it; building the engine builds them.
set(TOVEL_MODULE_DIR ${CMAKE_BINARY_DIR})
add_custom_target(tovel_modules)
function(tovel_add_module target)
  cmake_parse_arguments(MODULE "" "" "SOURCES;LIBRARIES" ${ARGN})
  list(TRANSFORM MODULE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  list(REMOVE_ITEM TOVEL_ENGINE_SOURCES ${MODULE_SOURCES})
  set(TOVEL_ENGINE_SOURCES ${TOVEL_ENGINE_SOURCES} PARENT_SCOPE)
  add_library(${target} MODULE ${MODULE_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${MODULE_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${TOVEL_MODULE_DIR})
  add_dependencies(tovel_modules ${target})
endfunction()

tovel_add_module(tovel_webview
  SOURCES src/platform/WebViewGtk.cpp src/platform/WebProxy.cpp src/platform/CaptureToRgba.cpp
  LIBRARIES PkgConfig::WEBKIT)
tovel_add_module(tovel_sound
  SOURCES src/platform/SoundOpenAl.cpp
  LIBRARIES OpenAL::OpenAL)
tovel_add_module(tovel_midi
  SOURCES src/platform/MidiSynthFluid.cpp
  LIBRARIES PkgConfig::FLUIDSYNTH)
tovel_add_module(tovel_movie
  SOURCES src/platform/MovieDecoderFfmpeg.cpp
  LIBRARIES PkgConfig::FFMPEG Threads::Threads)
tovel_add_module(tovel_download
  SOURCES src/platform/DownloadCurl.cpp
  LIBRARIES CURL::libcurl)

# The engine is built in layers, one folder of src/ each, bottom first; a layer
# uses only the layers below it (ARCHITECTURE.md; scripts/check-layers.sh holds
# the same order and checks the includes). Each layer's sources are compiled
# once, as an object library; the engine library is all of them together.
set(TOVEL_LAYERS
  platform:platform base:base vrml:vrml geometry:geometry media:media render:render
  interaction:interaction nodes:nodes script:script browser:core edit:edit)
set(TOVEL_ENGINE_LIBRARIES
  PUBLIC Threads::Threads ZLIB::ZLIB
  PRIVATE PNG::PNG JPEG::JPEG OpenGL::OpenGL OpenGL::EGL PkgConfig::FREETYPE
  PkgConfig::FONTCONFIG ${CMAKE_DL_LIBS})
set(TOVEL_LAYER_TARGETS)
foreach(entry IN LISTS TOVEL_LAYERS)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 layer)
  list(GET entry 1 folder)
  set(sources ${TOVEL_ENGINE_SOURCES})
  list(FILTER sources INCLUDE REGEX "/src/${folder}/")
  add_library(tovel_layer_${layer} OBJECT ${sources})
  target_include_directories(tovel_layer_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tovel_layer_${layer} ${TOVEL_ENGINE_LIBRARIES})
  list(APPEND TOVEL_LAYER_TARGETS tovel_layer_${layer})
endforeach()

# The objects go into the engine in the order of their folders' names, which
# is the order in which their static initialisers run.
set(TOVEL_ENGINE_OBJECTS)
foreach(layer base browser edit geometry interaction media nodes platform render script vrml)
  list(APPEND TOVEL_ENGINE_OBJECTS $<TARGET_OBJECTS:tovel_layer_${layer}>)
endforeach()
add_library(tovel_engine SHARED ${TOVEL_ENGINE_OBJECTS})
target_include_directories(tovel_engine PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tovel_engine ${TOVEL_ENGINE_LIBRARIES})
add_dependencies(tovel_engine tovel_modules)

# The layer check: each layer linked as a library of its own against the layers
# below it only, with every symbol resolved. A layer that calls into a layer
# above it (a cycle the includes may hide, such as a member function defined in
# a higher folder) fails to link, naming the symbol.
option(TOVEL_LAYER_CHECK "Link each layer on its own against the layers below it" OFF)
if(TOVEL_LAYER_CHECK)
  set(below)
  foreach(target IN LISTS TOVEL_LAYER_TARGETS)
    add_library(${target}_alone SHARED $<TARGET_OBJECTS:${target}>)
    target_link_libraries(${target}_alone PRIVATE ${below} ${TOVEL_ENGINE_LIBRARIES})
    target_link_options(${target}_alone PRIVATE -Wl,--no-undefined)
    set_target_properties(${target}_alone PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
    list(APPEND below ${target}_alone)
  endforeach()
endif()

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
target_sources(tovel_layer_script PRIVATE ${BISON_ScriptGrammar_OUTPUTS} ${FLEX_ScriptScanner_OUTPUTS})
target_include_directories(tovel_layer_script PRIVATE ${TOVEL_SCRIPT_GEN})
# The interpreter calls its own small functions millions of times a second:
# with no interposition of the library's symbols they are called directly and
# may be inlined, instead of going through the procedure linkage table.
target_compile_options(tovel_layer_script PRIVATE -fno-semantic-interposition)
# The register loop of numbers jumps from each operation to the next through
# a jump of its own; GCC would otherwise merge the operations' common ends
# (the store of the result, the jump) into one shared jump.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/script/ScriptNumberLoop.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-crossjumping")
endif()
