# The Debian package of the toolset (cpack -G DEB in a build tree; scripts/package
# builds one): the programs, lumo-devices and lumo-keysim with their manual pages,
# a desktop entry for each window program, the platform's shared libraries in
# lib/lumo-system, the key's udev rule, the lock folder's tmpfiles entry and the
# package's own documents.
#
# What the package holds and `cmake --install` does not: the udev rule in
# /lib/udev/rules.d and the tmpfiles entry in /usr/lib/tmpfiles.d, where packages put
# them (an install by hand puts them in /etc, component `machine`), the copyright,
# changelog.Debian.gz and the AppStream entry naming the keys the rule is for; these
# are the component `package`, which only cpack installs.

# cpack installs through the preinstall target, which would first walk every target of
# the tree (half a minute on a loaded machine): an install never builds here, as
# `cmake --install` never does; build first (scripts/package does).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(LUMO_PACKAGE_NAME lumo-key-tools)
set(LUMO_PACKAGE_RELEASE 1)
set(LUMO_PACKAGE_VERSION ${PROJECT_VERSION}-${LUMO_PACKAGE_RELEASE})
set(LUMO_PACKAGE_MAINTAINER "Lumo developers <lumo@example.org>" CACHE STRING "The package's maintainer")
string(TIMESTAMP LUMO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(package_files ${PROJECT_BINARY_DIR}/package-files)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${LUMO_PACKAGE_NAME})

install(FILES packaging/70-lumo-key.rules DESTINATION /lib/udev/rules.d COMPONENT package EXCLUDE_FROM_ALL)
install(FILES packaging/lumo-key.tmpfiles DESTINATION lib/tmpfiles.d RENAME lumo-key.conf
  COMPONENT package EXCLUDE_FROM_ALL)
configure_file(packaging/deb/changelog.in ${package_files}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${package_files}/changelog.Debian.gz
  COMMAND gzip -9nkf ${package_files}/changelog.Debian
  DEPENDS ${package_files}/changelog.Debian)
install(FILES packaging/deb/lumo-key-tools.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT package EXCLUDE_FROM_ALL)
install(FILES packaging/deb/copyright ${package_files}/changelog.Debian.gz DESTINATION ${doc_dir}
  COMPONENT package EXCLUDE_FROM_ALL)
set(package_outputs ${package_files}/changelog.Debian.gz)

# The manual page of a program, gzipped into share/man/man1: made from what TARGET
# prints for --help, else from the text of the file DESCRIPTION_FILE.
function(lumo_manual_page name summary)
  cmake_parse_arguments(M "" "TARGET;DESCRIPTION_FILE" "" ${ARGN})
  set(page ${package_files}/man/${name}.1.gz)
  set(source -DDESCRIPTION_FILE=${M_DESCRIPTION_FILE})
  set(depends ${M_DESCRIPTION_FILE})
  if(M_TARGET)
    set(source -DPROGRAM=$<TARGET_FILE:${M_TARGET}>)
    set(depends ${M_TARGET})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUTPUT=${page}
            "${source}" -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(package_outputs ${package_outputs} ${page} PARENT_SCOPE)
endfunction()

lumo_manual_page(lumo-devices "list the HID devices the Lumo platform layer sees" TARGET lumo-devices)
lumo_manual_page(lumo-keysim "serve simulated Lumo keys" TARGET lumo-keysim)

# A window program: its desktop entry in share/applications and a manual page saying
# what it does (it has no --help: it opens its window).
function(lumo_window_program_entry name generic comment)
  if(NOT TARGET ${name})
    return()
  endif()
  string(TOLOWER "lumo-${name}.desktop" entry)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/program.desktop.in ${package_files}/applications/${entry} @ONLY)
  install(FILES ${package_files}/applications/${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(description ${package_files}/man/${name}.txt)
  file(CONFIGURE OUTPUT ${description} CONTENT "${comment}
It opens its window on the desktop and works with the Lumo keys attached (hidraw
devices the udev rule lets the desktop user open), else with the keys the key
simulator lumo-keysim serves (its folder: LUMO_KEYSIM_DIR).
" @ONLY)
  lumo_manual_page(${name} "${generic}" DESCRIPTION_FILE ${description})
  set(package_outputs ${package_outputs} PARENT_SCOPE)
endfunction()

lumo_window_program_entry(UpateLumoData "Lumo key data update"
  "Rewrites a Lumo key from an update file made for it: its download key, program, ID and memory areas.")
lumo_window_program_entry(TEST "Lumo key inspection"
  "Shows the IDs, version, function number, download code, chip ID and model of the one Lumo key attached.")
lumo_window_program_entry(LumoRemoteAuthTool "Lumo key program update"
  "Downloads a program (BIN) file into the one Lumo key that accepts the verification code typed in.")
lumo_window_program_entry(KeyInfoView "Lumo key chip ID"
  "Shows the chip ID of the first Lumo key that accepts the verification code.")
lumo_window_program_entry(ChipIdTool "Lumo key chip ID copier"
  "Shows the chip ID of the one Lumo key attached and copies it to the clipboard.")

add_custom_target(lumo_package_files ALL DEPENDS ${package_outputs})

# The maintainer scripts, with the modes dpkg wants.
foreach(script postinst postrm)
  file(COPY packaging/deb/${script} DESTINATION ${package_files}/control
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_files}/control/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LUMO_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "${LUMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programs for the Lumo USB hardware key")
set(CPACK_PACKAGE_DESCRIPTION "The Lumo key toolset: the remote data update program UpateLumoData,
the key inspection program TEST, the remote BIN update program
LumoRemoteAuthTool, KeyInfoView and ChipIdTool, lumo-devices (the HID
devices the platform sees) and the key simulator lumo-keysim. The udev rule
lets the desktop user open an attached key.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs' libraries in lib/lumo-system are the package's own: dpkg-shlibdeps
# finds them there (the programs' RPATH is $ORIGIN/../lib/lumo-system) and computes
# the dependencies of everything else from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package of the program files and the package's own.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified package)
include(CPack)
