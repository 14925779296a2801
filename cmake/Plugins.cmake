# The example plug-in library mWDll: a module of its own, linked against nothing
# of the engine, exporting only CallBackInit and fromScene. It is built into the
# plug-in folder mWstuff/mWDlls/ of the build's data root, from where the run
# command copies it and the tests load it.
set(TOVEL_DATA_ROOT ${CMAKE_BINARY_DIR}/data)
set(TOVEL_PLUGIN_DIR ${TOVEL_DATA_ROOT}/mWstuff/mWDlls)

# A plug-in module from sources: no "lib" prefix, hidden symbols but those
# marked for export, output into the plug-in folder.
function(tovel_add_plugin target output_name)
  add_library(${target} MODULE ${ARGN})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output_name}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${TOVEL_PLUGIN_DIR})
endfunction()

# The version script keeps every other symbol out of the dynamic table.
set(TOVEL_MWDLL_EXPORTS ${PROJECT_SOURCE_DIR}/src/mWstuff/mWDlls/mWDll.map)
tovel_add_plugin(mWDll mWDll ${PROJECT_SOURCE_DIR}/src/mWstuff/mWDlls/mWDll.cpp
  ${PROJECT_SOURCE_DIR}/src/mWstuff/mWDlls/mWDllCount.cpp)
set_target_properties(mWDll PROPERTIES LINK_DEPENDS ${TOVEL_MWDLL_EXPORTS})
target_link_options(mWDll PRIVATE -Wl,--version-script=${TOVEL_MWDLL_EXPORTS})
