# The program's own data beside it in the build (data/ of the build tree, where
# the example plug-in goes too), and the layout of `cmake --install`:
#   bin/tovel                      the program
#   lib/tovel/                     the engine library and its modules
#   share/tovel/                   the data the program seeds its users' data folders from,
#                                  with the plug-in folder mWstuff/mWDlls/
#   share/applications/tovel.desktop, share/mime/packages/tovel.xml
#   share/icons/hicolor/<size>/apps/tovel.png (and scalable/apps/tovel.svg)
#   share/doc/tovel/               the notices of the libraries used, with the texts
#                                  of their licences where the build machine has them
# The program finds the data from its own folder (../share/tovel), wherever the
# prefix is.
include(GNUInstallDirs)

add_custom_target(tovel_data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/data ${TOVEL_DATA_ROOT}
  COMMENT "Copying the program's data beside it")
add_dependencies(tovel tovel_data mWDll)

set(TOVEL_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tovel)
set_target_properties(tovel PROPERTIES INSTALL_RPATH "$ORIGIN/../${TOVEL_INSTALL_LIBDIR}")
set_target_properties(tovel_engine PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS tovel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tovel_engine LIBRARY DESTINATION ${TOVEL_INSTALL_LIBDIR})
install(TARGETS tovel_webview tovel_sound tovel_midi tovel_movie tovel_download
  LIBRARY DESTINATION ${TOVEL_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tovel)
install(TARGETS mWDll LIBRARY DESTINATION ${CMAKE_INSTALL_DATADIR}/tovel/mWstuff/mWDlls
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tovel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tovel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The desktop learns of the new type and of the program that opens it once the
# shared MIME database and the desktop database under the prefix are rebuilt:
# done here when the tools are there. An install into a staging folder
# (DESTDIR) leaves them alone; the package's triggers run them on the target.
install(CODE "set(tovel_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    if(IS_ABSOLUTE "${tovel_datadir}")
      set(tovel_share "${tovel_datadir}")
    else()
      set(tovel_share "${CMAKE_INSTALL_PREFIX}/${tovel_datadir}")
    endif()
    foreach(tool_and_folder "update-mime-database;mime" "update-desktop-database;applications")
      list(GET tool_and_folder 0 tool)
      list(GET tool_and_folder 1 folder)
      find_program(tovel_tool_path ${tool} NO_CACHE)
      if(tovel_tool_path)
        message(STATUS "Updating: ${tovel_share}/${folder} (${tool})")
        execute_process(COMMAND "${tovel_tool_path}" "${tovel_share}/${folder}" RESULT_VARIABLE failed)
        if(failed)
          message(WARNING "${tool} ${tovel_share}/${folder} failed: run it once the install is done")
        endif()
      endif()
      unset(tovel_tool_path)
    endforeach()
  endif()
]])
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/tovel-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tovel.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/tovel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/dist/NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licences the notices name that ask for their text to go with the program.
foreach(licence LGPL-2.1 LGPL-2 GPL-2)
  if(EXISTS /usr/share/common-licenses/${licence})
    install(FILES /usr/share/common-licenses/${licence} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endforeach()
