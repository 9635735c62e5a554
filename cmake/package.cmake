# `make package`: a Debian package of the install rules, built with CPack
# into the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME resdiv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "resdiv developers")
set(CPACK_PACKAGE_CONTACT "resdiv developers <resdiv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "resistor pairs for a voltage divider from the E24 series")
set(CPACK_PACKAGE_DESCRIPTION
"resdiv asks for an input and an output voltage, an accuracy, a load, a
power limit and a window for the internal resistance, tries every pair of
14,640 candidate resistances (the E24 series from 10 ohms to 910 kilohms
and every series and parallel connection of two of them) and writes each
divider that meets the conditions into the report rcon.txt.
resdiv-rank reads that report and lists the few dividers worth building,
with the worst case over the parts' tolerance.
resdiv-find searches and ranks in one step, over any E-series from E3 to
E192 or a stock list, with loads, feedback dividers and limits.")

# Debian paths, whatever CMAKE_INSTALL_PREFIX a source install uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies read from the binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Binaries keep their symbols: the run-time error line's location digits are
# resolved with addr2line against the installed program.
set(CPACK_STRIP_FILES OFF)

include(CPack)
