# The Debian package of the toolset (cpack -G DEB in a build tree; scripts/package
# builds one): the programs, lumo-devices and lumo-keysim with their manual pages,
# a desktop entry for each window program and their icon, the platform's shared
# libraries in lib/lumo-system, the key's udev rule, the lock folder's tmpfiles entry
# and the package's own documents.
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

include(${CMAKE_CURRENT_LIST_DIR}/ManPageEntries.cmake)

# The manual page of a program, gzipped into share/man/man1 (cmake/ManPage.cmake): its
# DESCRIPTION is the text DESCRIPTION, else what TARGET prints for --help (with both,
# the help is its OPTIONS); its ENVIRONMENT and FILES sections hold the entries named
# (cmake/ManPageEntries.cmake).
function(lumo_manual_page name summary)
  cmake_parse_arguments(M "" "TARGET;DESCRIPTION" "ENVIRONMENT;FILES" ${ARGN})
  set(page ${package_files}/man/${name}.1.gz)
  set(sections_file ${package_files}/man/${name}.sections)
  set(sections "")
  foreach(section ENVIRONMENT FILES)
    string(APPEND sections ".SH ${section}\n")
    foreach(entry ${M_${section}})
      if(NOT DEFINED man_${entry})
        message(FATAL_ERROR "lumo_manual_page(${name}): no entry ${entry} in cmake/ManPageEntries.cmake")
      endif()
      string(APPEND sections "${man_${entry}}")
    endforeach()
  endforeach()
  set(NAME ${name})
  file(CONFIGURE OUTPUT ${sections_file} CONTENT "${sections}" @ONLY)
  set(arguments -DSECTIONS_FILE=${sections_file})
  set(depends ${sections_file})
  if(M_DESCRIPTION)
    set(description_file ${package_files}/man/${name}.txt)
    file(CONFIGURE OUTPUT ${description_file} CONTENT "${M_DESCRIPTION}\n" @ONLY)
    list(APPEND arguments -DDESCRIPTION_FILE=${description_file})
    list(APPEND depends ${description_file})
  endif()
  if(M_TARGET)
    list(APPEND arguments -DPROGRAM=$<TARGET_FILE:${M_TARGET}>)
    list(APPEND depends ${M_TARGET})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} "-DSUMMARY=${summary}" -DVERSION=${LUMO_PACKAGE_VERSION} -DOUTPUT=${page}
            ${arguments} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(package_outputs ${package_outputs} ${page} PARENT_SCOPE)
endfunction()

# lumo-devices and lumo-keysim (their summaries are also their lines in the package's description).
set(devices_summary "list the HID devices the Lumo platform layer sees")
set(keysim_summary "serve simulated Lumo keys")
lumo_manual_page(lumo-devices "${devices_summary}" TARGET lumo-devices
  ENVIRONMENT LUMO_DEBUG_by_verbose LUMO_KEYSIM_DIR XDG_RUNTIME_DIR
  FILES hidraw_listed udev_rule lock_files simulator_folder)
lumo_manual_page(lumo-keysim "${keysim_summary}" TARGET lumo-keysim
  DESCRIPTION "lumo-keysim serves simulated Lumo keys, and other HID devices, to every process of
the user: the programs and lumo-devices find them in the simulator folder and use
them as they use attached keys, listed after those. It prints \"ready\" once they are
served and runs until SIGTERM or SIGINT. The options below choose the keys (their
chip IDs, IDs, model texts, function numbers, drive letters), extra devices, faults
to inject, a state file to load and save, and a trace of every report."
  ENVIRONMENT LUMO_KEYSIM_DIR_served XDG_RUNTIME_DIR
  FILES simulator_folder_served)

# What every window program's page names (cmake/ManPageEntries.cmake), then what that
# of a program names besides.
set(window_program_environment LUMO_DEBUG LUMO_KEYSIM_DIR XDG_RUNTIME_DIR_window LUMO_SCREENSHOT)
set(window_program_files hidraw udev_rule lock_files simulator_folder runtime_folder)
set(UpateLumoData_environment XDG_CONFIG_HOME)
set(UpateLumoData_files update_settings)
set(LumoRemoteAuthTool_files auth_settings)
set(ChipIdTool_files no_id_file)

# A window program of the table (programs/CMakeLists.txt): its desktop entry in
# share/applications and a manual page saying what it does (it has no --help: it
# opens its window). Its line in the package's description goes to `program_lines`.
function(lumo_window_program_entry executable)
  if(NOT TARGET ${executable})
    return()
  endif()
  foreach(field NAME NAME_ZH_CN DOES)
    get_property(${field} GLOBAL PROPERTY LUMO_PROGRAM_${executable}_${field})
  endforeach()
  string(TOLOWER "lumo-${executable}.desktop" entry)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/program.desktop.in ${package_files}/applications/${entry} @ONLY)
  install(FILES ${package_files}/applications/${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  lumo_manual_page(${executable} "${NAME}"
    DESCRIPTION "${DOES}
It opens its window on the desktop and works with the Lumo keys attached (hidraw
devices the udev rule lets the desktop user open), else with the keys the key
simulator lumo-keysim serves (its folder: LUMO_KEYSIM_DIR)."
    ENVIRONMENT ${window_program_environment} ${${executable}_environment}
    FILES ${window_program_files} ${${executable}_files})
  set(package_outputs ${package_outputs} PARENT_SCOPE)
  set(program_lines "${program_lines}\n ${executable}: ${NAME}" PARENT_SCOPE)
  set(packaged_programs "${packaged_programs}${executable}\n" PARENT_SCOPE)
endfunction()

set(program_lines "")
set(packaged_programs "")
get_property(programs GLOBAL PROPERTY LUMO_PROGRAMS)
foreach(executable ${programs})
  lumo_window_program_entry(${executable})
endforeach()
# The window programs the package holds, one a line, for package_test.
file(CONFIGURE OUTPUT ${package_files}/programs.txt CONTENT "${packaged_programs}")

# The programs' icon in the menu (the Icon of their entries, named as the package):
# their windows' key icon, written at the sizes of the hicolor theme by platform/ui's
# write_key_icon. Without the dialog framework there are no programs and no icon.
if(TARGET write_key_icon AND packaged_programs)
  set(icons "")
  set(icon_arguments "")
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon_dir icons/hicolor/${size}x${size}/apps)
    set(icon ${package_files}/${icon_dir}/${LUMO_PACKAGE_NAME}.png)
    list(APPEND icons ${icon})
    list(APPEND icon_arguments ${size} ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/${icon_dir})
  endforeach()
  add_custom_command(OUTPUT ${icons}
    COMMAND write_key_icon ${icon_arguments}
    DEPENDS write_key_icon
    VERBATIM)
  list(APPEND package_outputs ${icons})
endif()

# lumo-devices and lumo-keysim --version print the package's version.
foreach(tool lumo-devices lumo-keysim)
  target_compile_definitions(${tool} PRIVATE LUMO_PACKAGE_VERSION="${LUMO_PACKAGE_VERSION}")
endforeach()

add_custom_target(lumo_package_files ALL DEPENDS ${package_outputs})

# The maintainer scripts, made at build time (an edit reaches the next build, and the
# package and lock_folders_test take that): each with the steps on the lock folders
# they share, packaging/deb/lock-folders.sh, at its line "#@lock-folders.sh@", and the
# mode dpkg wants.
set(assemble_script [=[sed -e "/^#@lock-folders.sh@\$/r $1" -e "/^#@lock-folders.sh@\$/d" "$2" >"$3.new" && chmod 0755 "$3.new" && mv -f "$3.new" "$3"]=])
set(package_scripts "")
file(MAKE_DIRECTORY ${package_files}/control)
foreach(script postinst postrm)
  set(made ${package_files}/control/${script})
  add_custom_command(OUTPUT ${made}
    COMMAND sh -c "${assemble_script}"
            sh ${PROJECT_SOURCE_DIR}/packaging/deb/lock-folders.sh ${PROJECT_SOURCE_DIR}/packaging/deb/${script} ${made}
    DEPENDS packaging/deb/lock-folders.sh packaging/deb/${script}
    VERBATIM)
  list(APPEND package_scripts ${made})
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${made})
endforeach()
add_custom_target(lumo_package_scripts ALL DEPENDS ${package_scripts})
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
# A line of a description that starts with a blank (two with the one cpack adds) is shown as it is.
set(in_the_menu "")
if(program_lines)
  set(in_the_menu "its programs in the desktop menu:${program_lines}\nand ")
endif()
set(CPACK_PACKAGE_DESCRIPTION "The Lumo key toolset, ${in_the_menu}on the command line:
 lumo-devices: ${devices_summary}
 lumo-keysim: ${keysim_summary}
The udev rule lets the desktop user open an attached key.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs' libraries in lib/lumo-system are the package's own: dpkg-shlibdeps
# finds them there (the programs' RPATH is $ORIGIN/../lib/lumo-system) and computes
# the dependencies of everything else from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every text of the windows is Chinese: a font with these characters (dpkg-shlibdeps
# adds its dependencies to these).
if(program_lines)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package of the program files and the package's own.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified package)
include(CPack)
