# The program `tovel`: the application shell in src/app, the only folder that
# includes wxWidgets. Everything but main() is a static library, so that the
# window tests link the same code.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui gl core base)

file(GLOB TOVEL_APP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/*.cpp)
list(REMOVE_ITEM TOVEL_APP_SOURCES ${PROJECT_SOURCE_DIR}/src/app/TovelMain.cpp)

add_library(tovel_app STATIC ${TOVEL_APP_SOURCES})
# A string built from a literal and a string: GCC 12's false -Wrestrict.
tovel_gcc12_string_false_positive(${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/src/app/DPreferencesSheet.cpp ${PROJECT_SOURCE_DIR}/src/app/DTreeEditor.cpp)
target_include_directories(tovel_app SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(tovel_app PUBLIC ${wxWidgets_DEFINITIONS})
target_compile_options(tovel_app PUBLIC ${wxWidgets_CXX_FLAGS})
target_link_libraries(tovel_app PUBLIC tovel_engine ${wxWidgets_LIBRARIES} OpenGL::OpenGL)
# GTK 3, the toolkit under wxWidgets, answers what wxWidgets does not tell
# (how wide a notebook's tabs are).
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(tovel_app PRIVATE PkgConfig::GTK3)

add_executable(tovel ${PROJECT_SOURCE_DIR}/src/app/TovelMain.cpp)
target_link_libraries(tovel PRIVATE tovel_app)

# The credits of the libraries used, shown by the About box's acknowledgements
# and installed under share/doc/tovel: one text, dist/NOTICES.
file(READ ${PROJECT_SOURCE_DIR}/dist/NOTICES TOVEL_NOTICES_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Notices.cpp.in ${CMAKE_BINARY_DIR}/generated/Notices.cpp @ONLY)
target_sources(tovel_app PRIVATE ${CMAKE_BINARY_DIR}/generated/Notices.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/NOTICES)
