# What `cmake --install` puts under the prefix: the program, the engine's
# extension that it finds from its own folder, its desktop entry (which also
# names the program as the handler of "quorvell:" links) and its icons, in
# the freedesktop places.

# Both are stripped whether or not --strip is given: the installed program
# carries no symbols or debug information (the build tree keeps them).
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS quorvell RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS quorvell_web_process LIBRARY DESTINATION "${QUORVELL_INSTALL_WEB_PROCESS_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/quorvell.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# The icon theme's sizes, from the bundle's icons.
foreach(_icon IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" _parts "${_icon}")
  list(GET _parts 0 _size)
  list(GET _parts 1 _file)
  install(FILES "${PROJECT_SOURCE_DIR}/configuration/icons/${_file}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}/apps"
          RENAME quorvell.png)
endforeach()

if(QUORVELL_BUILD_TESTS)
  find_program(QUORVELL_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(QUORVELL_DESKTOP_FILE_VALIDATE)
    add_test(NAME installed_program
             COMMAND bash "${PROJECT_SOURCE_DIR}/tests/install/install_test.sh" "${PROJECT_BINARY_DIR}"
                     "${QUORVELL_INSTALL_WEB_PROCESS_DIR}" "$<TARGET_FILE:web_process_gui_test>")
    set_tests_properties(installed_program PROPERTIES LABELS install TIMEOUT 300)
  else()
    message(WARNING "desktop-file-validate not found (Debian package desktop-file-utils): "
                    "the install test is left out")
  endif()
endif()
