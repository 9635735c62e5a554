# Install rules for the programs and their manual pages; `make install`
# and `make package` both use them.  Included last from the top-level
# CMakeLists.txt, so every target already exists.
include(GNUInstallDirs)

# Manual pages are installed compressed, as Debian's policy asks; gzip -n
# leaves no name or time in them, so the same page gives the same bytes.
find_program(RESDIV_GZIP gzip REQUIRED)
set(RESDIV_MAN_PAGES resdiv)
if(TARGET resdiv-rank)
  list(APPEND RESDIV_MAN_PAGES resdiv-rank)
endif()
if(TARGET resdiv-find)
  list(APPEND RESDIV_MAN_PAGES resdiv-find)
endif()
set(RESDIV_COMPRESSED)
foreach(page ${RESDIV_MAN_PAGES} changelog)
  if(page STREQUAL "changelog")
    set(source ${PROJECT_SOURCE_DIR}/packaging/changelog)
    set(compressed ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  else()
    set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  endif()
  get_filename_component(folder ${compressed} DIRECTORY)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RESDIV_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source} VERBATIM)
  list(APPEND RESDIV_COMPRESSED ${compressed})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${RESDIV_COMPRESSED})

install(TARGETS resdiv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The ranker and the finder live in rank/ and find/ and may be absent from a
# trimmed checkout.
if(TARGET resdiv-rank)
  install(TARGETS resdiv-rank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET resdiv-find)
  install(TARGETS resdiv-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(page ${RESDIV_MAN_PAGES})
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# What a Debian package carries beside the programs: the copyright file, the
# changelog, and the reason the binaries keep their symbols.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/resdiv)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME resdiv)

# The manual-page test lints the pages where they stand in the source tree,
# with the system's groff found here as the checkers' python3 is; without
# one the test is skipped.
if(TARGET resdiv_tests)
  find_program(RESDIV_GROFF NAMES groff PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT RESDIV_GROFF)
    find_program(RESDIV_GROFF NAMES groff)
  endif()
  set(groff "")
  if(RESDIV_GROFF)
    set(groff "${RESDIV_GROFF}")
  endif()
  target_compile_definitions(resdiv_tests PRIVATE
    RESDIV_MAN_DIR="${PROJECT_SOURCE_DIR}/man" RESDIV_GROFF="${groff}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
