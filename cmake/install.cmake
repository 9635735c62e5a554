# Install rules for the programs and their manual pages; `make install`
# and `make package` both use them.  Included last from the top-level
# CMakeLists.txt, so every target already exists.
include(GNUInstallDirs)

install(TARGETS resdiv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/resdiv.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The ranker lives in rank/ and may be absent from a trimmed checkout.
if(TARGET resdiv-rank)
  install(TARGETS resdiv-rank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/resdiv-rank.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The finder lives in find/ and may be absent from a trimmed checkout.
if(TARGET resdiv-find)
  install(TARGETS resdiv-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/resdiv-find.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The manual-page test lints the pages where they stand in the source tree.
if(TARGET resdiv_tests)
  target_compile_definitions(resdiv_tests PRIVATE
    RESDIV_MAN_DIR="${PROJECT_SOURCE_DIR}/man")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
