# Modules for the tests and benchmarks, beside the engine's: the movie writer
# (tests/support/MovieWriter.h) on FFmpeg's encoders, so that a test program
# loads FFmpeg only when a test writes a movie.
add_library(tovel_test_movies MODULE ${PROJECT_SOURCE_DIR}/tests/support/MovieWriter.cpp)
target_include_directories(tovel_test_movies PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tovel_test_movies PRIVATE PkgConfig::FFMPEG)
set_target_properties(tovel_test_movies PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${TOVEL_MODULE_DIR})
