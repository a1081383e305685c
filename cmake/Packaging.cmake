# The Debian package: `cpack -G DEB` in a configured and built folder writes
# dovrane_<version>_<arch>.deb, which installs under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dovrane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dovrane developers")
set(CPACK_PACKAGE_CONTACT "Dovrane developers <dovrane@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/dovrane/dovrane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# One line for each line of the control file's long description (CPack indents them).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Dovrane draws the stages of a brick-breaking game: a wall of bricks on a grid"
       "of 12 columns by 40 rows, each brick with a colour and a hardness from 1 to 30."
       "Bricks are placed and removed with the mouse; a palette window picks the"
       "colour and the hardness. Stages are saved as plain text files of 480 lines."
       "The user interface is in Japanese."
       "The command-line tool dovrane-stage checks, renders as PNG, formats and"
       "exports stage files without a display, for continuous integration and reviews.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
# Debian's "editors" section is for text editors and word processors; a tool that makes
# levels for a game belongs with the games.
set(CPACK_DEBIAN_PACKAGE_SECTION games)

# dpkg-shlibdeps finds the libraries the program links (the Qt 6 Widgets, Gui and Core
# libraries, libstdc++, libc) with the versions it needs; these are what it cannot see: the
# platform plugins Qt loads at run time (xcb), the Japanese font the windows ask for (and the sans-serif
# that stands in for the buttons' Western font), and Qt's
# Japanese translations for its standard dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-dejavu-core, qt6-translations-l10n")

# The stage file type and the menu entry's file association take effect through the triggers
# of these two packages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")

# Debian ships binaries without their debug symbols, whatever the build type.
set(CPACK_STRIP_FILES ON)

include(CPack)
