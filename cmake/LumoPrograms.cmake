# Programs with a user interface and the tests that drive them. A program folder
# holds its logic, its dialog or window code and its tests; these helpers give
# every program the same shape.

# A dialog program (theApp, its dialogs and templates, on the native key client):
#
#   lumo_add_dialog_program(PROG PROGRAM <executable> SOURCES <files...> [LIBS <libraries...>])
#
# PROG is the program's one name (its folder under programs/, its namespace, its
# logic target PROG_logic); the executable keeps the system's own name. SOURCES
# (without a main: the framework's AfxWinMain is the program's entry) go into the
# object library PROG_dialog, which the program and its tests link, so both hold
# the same theApp and g_lumo; the dialog folder is on its tests' include path.
# LIBS are the program's own libraries (its logic). Builds bin/<executable> and
# installs it. Without the dialog framework (no Qt 6) nothing is built.
function(lumo_add_dialog_program prog)
  lumo_add_ui_program(${prog} dialog ui_dialog_main ${ARGN})
  if(TARGET ${prog}_dialog)
    target_link_libraries(${prog}_dialog PUBLIC keyclient)
  endif()
endfunction()

# A window program (twips windows, on the key library, no native client):
#
#   lumo_add_window_program(PROG PROGRAM <executable> SOURCES <files...> [LIBS <libraries...>])
#
# As a dialog program, with the object library PROG_window; SOURCES define
# platform::ui::StartWindowProgram (see <platform/ui/WindowProgram.h>), which the
# shared main of window programs calls. LIBS name the key library it links
# (keylib, or keylib_core alone) and its own logic.
function(lumo_add_window_program prog)
  lumo_add_ui_program(${prog} window ui_window_main ${ARGN})
endfunction()

# The one shape of both: PROG_<kind> (object library) and bin/<executable> from the
# shared main object library `main`.
function(lumo_add_ui_program prog kind main)
  cmake_parse_arguments(P "" "PROGRAM" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMO_BUILD_UI)
    return()
  endif()
  if(NOT P_PROGRAM)
    message(FATAL_ERROR "lumo_add_${kind}_program(${prog}): PROGRAM names the executable")
  endif()
  set(name ${P_PROGRAM})
  set(code ${prog}_${kind})
  add_library(${code} OBJECT ${P_SOURCES})
  lumo_target_defaults(${code})
  target_include_directories(${code} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${code} PUBLIC ${P_LIBS} ui)

  lumo_add_executable(${name} $<TARGET_OBJECTS:${main}>)
  target_link_libraries(${name} PRIVATE ${code})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# A test program with a user interface (a program's dialog or window, the
# framework itself):
#
#   lumo_add_qt_test(TARGET SOURCES <test files...> LIBS <libraries...>)
#
# Links ui_testing (its main runs the tests in one Qt application on the offscreen
# platform; Click, Type, EditText, RunModal, WhenModalOpens, ScriptedPrompts); a
# program's tests name its PROG_dialog or PROG_window in LIBS. The tests run with
# the leak checker told to pass over Qt's own allocations. Built with the tests
# when Qt 6 Widgets and Test are found.
function(lumo_add_qt_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMO_BUILD_TESTS OR NOT LUMO_BUILD_UI)
    return()
  endif()
  lumo_add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} ui_testing)
  get_target_property(environment ui_testing LUMO_TEST_ENVIRONMENT)
  lumo_register_gtests(${target} ${environment})
endfunction()

# One row of the table of the programs (programs/CMakeLists.txt):
#
#   lumo_program(FOLDER EXECUTABLE NAME <words> NAME_ZH_CN <words> DOES <sentence>)
#
# Adds programs/FOLDER and records the row for the package (cmake/LumoPackage.cmake),
# which makes the program's desktop entry and manual page from it: NAME and NAME_ZH_CN
# are the entry's Name and Name[zh_CN] (what the program does, in a few words; NAME is
# also its manual page's summary and its line in the package's description), DOES is
# the entry's Comment and the page's description. The rows are kept, in order, in the
# global property LUMO_PROGRAMS (the executables); a row's fields in
# LUMO_PROGRAM_<EXECUTABLE>_<NAME|NAME_ZH_CN|DOES>, the folders in LUMO_PROGRAM_FOLDERS.
# With the user interface built, the folder must make EXECUTABLE (the package passes
# over a program that is not built).
function(lumo_program folder executable)
  cmake_parse_arguments(P "" "NAME;NAME_ZH_CN;DOES" "" ${ARGN})
  foreach(field NAME NAME_ZH_CN DOES)
    if(NOT P_${field})
      message(FATAL_ERROR "lumo_program(${folder} ${executable}): ${field} is not given")
    endif()
    set_property(GLOBAL PROPERTY LUMO_PROGRAM_${executable}_${field} "${P_${field}}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY LUMO_PROGRAMS ${executable})
  set_property(GLOBAL APPEND PROPERTY LUMO_PROGRAM_FOLDERS ${folder})
  add_subdirectory(${folder})
  if(LUMO_BUILD_UI AND NOT TARGET ${executable})
    message(FATAL_ERROR "lumo_program(${folder} ${executable}): programs/${folder} makes no ${executable}")
  endif()
endfunction()

# Stops the configure when a folder of programs/ has no row in the table (called after
# the table): without its row a program's folder would be built by nothing and its
# tests would drop out of ctest unseen. The folders are looked for again at each build,
# so a new one stops the next build's configure.
function(lumo_check_program_folders)
  get_property(rows GLOBAL PROPERTY LUMO_PROGRAM_FOLDERS)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(missing "")
  foreach(entry ${entries})
    get_filename_component(folder ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT folder MATCHES "^\\." AND NOT folder IN_LIST rows)
      string(APPEND missing "\n  programs/${folder}/: add its row, lumo_program(${folder} <executable> NAME ... "
        "NAME_ZH_CN ... DOES ...)")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "folders of programs/ with no row in the table of programs/CMakeLists.txt:${missing}\n"
      "Every program folder has its row there (docs/ARCHITECTURE.md, \"Adding a program\").")
  endif()
endfunction()
