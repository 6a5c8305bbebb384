# The Debian package (cpack -G DEB): Strandkeep, strandkeep-cli and the manual in
# /opt/Quenlow/Strandkeep/ (the manual beside the program, where Help looks for it), commands in
# /usr/bin and a menu entry. The package manager removes it again, so it carries no uninstaller.
set(package_folder opt/Quenlow/Strandkeep)
install(TARGETS Strandkeep strandkeep-cli RUNTIME DESTINATION ${package_folder})
install(FILES ${STRANDKEEP_MANUAL_PDF} DESTINATION ${package_folder})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION usr/share/doc/strandkeep RENAME copyright)

# The commands on the PATH are links into the program folder.
set(link_folder ${CMAKE_CURRENT_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${link_folder})
file(CREATE_LINK /${package_folder}/Strandkeep ${link_folder}/strandkeep SYMBOLIC)
file(CREATE_LINK /${package_folder}/strandkeep-cli ${link_folder}/strandkeep-cli SYMBOLIC)
install(FILES ${link_folder}/strandkeep ${link_folder}/strandkeep-cli DESTINATION usr/bin)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/strandkeep.desktop DESTINATION usr/share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icons/strandkeep.svg DESTINATION usr/share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME strandkeep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quenlow LLC")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Backup application: folders copied on schedule or on demand")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Strandkeep copies new and changed files of your folders to backup targets, "
       "on schedule or on demand, with exclusions, an optional mirror deletion, "
       "before and after scripts, and a log of every run. Includes the "
       "command-line tool strandkeep-cli and its scheduler daemon.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenlow LLC <strandkeep@quenlow.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenlow.example/strandkeep/")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debian_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT debian_architecture)
  set(debian_architecture amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
set(CPACK_DEBIAN_FILE_NAME strandkeep_${PROJECT_VERSION}_${debian_architecture}.deb)
# The Debian 12 packages of the libraries the programs link, and the Qt plugins they load: the
# SVG icons and the window-system platforms.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsqlite3-0 (>= 3.7.5), libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2), libqt6network6 (>= 6.2), libqt6dbus6 (>= 6.2), libqt6svg6 (>= 6.2), qt6-qpa-plugins")
# Help opens the manual with the desktop's PDF viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
