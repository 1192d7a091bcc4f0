# Build settings shared by every folder of the project.

# Programs go to bin/, the platform's own shared libraries to the folder that
# GetSystemDirectoryA names (lib/lumo-system beside bin/), in the build tree as
# in an install.
set(LUMO_BIN_DIR ${PROJECT_BINARY_DIR}/bin)
set(LUMO_SYSTEM_DIR_NAME lumo-system)
set(LUMO_SYSTEM_DIR ${PROJECT_BINARY_DIR}/lib/${LUMO_SYSTEM_DIR_NAME})
# Fixed (not the multiarch libdir): GetSystemDirectoryA finds it as bin/../lib/lumo-system.
set(LUMO_INSTALL_SYSTEM_DIR lib/${LUMO_SYSTEM_DIR_NAME})

set(LUMO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# scripts/test (and so CI) builds with LUMO_WERROR, so a new warning fails there; the builds
# of scripts/run and scripts/package, made with whatever compiler the user has, keep
# warnings as warnings.
if(LUMO_WERROR)
  list(APPEND LUMO_WARNINGS -Werror)
endif()
set(LUMO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# The hardening Debian's own packages carry: what dpkg-buildflags gives with
# hardening=+all (fortify, strong stack protector, format checks, full RELRO, bindnow;
# PIE is the compiler's default and CMAKE_POSITION_INDEPENDENT_CODE's), for every
# target of the tree. The package's build (scripts/package) has it; the tests' build not.
if(LUMO_HARDENING)
  find_program(LUMO_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${LUMO_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(hardening_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  list(TRANSFORM hardening_CFLAGS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:C>:\\1>")
  list(TRANSFORM hardening_CXXFLAGS REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  add_compile_options(${hardening_CPPFLAGS} ${hardening_CFLAGS} ${hardening_CXXFLAGS})
  add_link_options(${hardening_LDFLAGS})
endif()

function(lumo_target_defaults target)
  target_compile_options(${target} PRIVATE ${LUMO_WARNINGS})
  if(LUMO_SANITIZE)
    target_compile_options(${target} PRIVATE ${LUMO_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${LUMO_SANITIZER_FLAGS})
  endif()
endfunction()

# A program: built into bin/, finds the platform's libraries through its RPATH.
function(lumo_add_executable target)
  add_executable(${target} ${ARGN})
  lumo_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${LUMO_BIN_DIR}
    BUILD_RPATH "${LUMO_SYSTEM_DIR}"
    INSTALL_RPATH "$ORIGIN/../${LUMO_INSTALL_SYSTEM_DIR}")
endfunction()

# One of the platform's shared libraries, in the system folder.
function(lumo_add_system_library target)
  add_library(${target} SHARED ${ARGN})
  lumo_target_defaults(${target})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${LUMO_SYSTEM_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${LUMO_SYSTEM_DIR}"
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${LUMO_INSTALL_SYSTEM_DIR})
endfunction()

# A static library of the project.
function(lumo_add_library target)
  add_library(${target} STATIC ${ARGN})
  lumo_target_defaults(${target})
endfunction()

# Registers the tests of a GoogleTest program with ctest, run from bin/ with the
# environment given (a list of NAME=value) and the test data folder. Each test is
# named <target>.<Suite>.<Case>, so `ctest -R '^<target>\.'` runs one program's tests.
# A parameterised case is named by its name generator (INSTANTIATE_TEST_SUITE_P's 4th
# argument), never by its value: NO_PRETTY_VALUES keeps gtest's printed parameter (a
# value's bytes) out of the name; test_names_test holds every name to that.
function(lumo_register_gtests target)
  set(environment ${ARGN} "LUMO_TESTDATA_DIR=${PROJECT_SOURCE_DIR}/testdata")
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${LUMO_BIN_DIR}
    TEST_PREFIX "${target}." NO_PRETTY_VALUES PROPERTIES ${LUMO_TEST_PROPERTIES} ENVIRONMENT "${environment}")
endfunction()

# A GoogleTest program of a folder's test/ (every folder registers its tests the one
# way: `if(LUMO_BUILD_TESTS) add_subdirectory(test) endif()`); its tests are
# registered with ctest, with the ENVIRONMENT given (a list of NAME=value). DEPENDS
# names what the tests run without linking it (a child program, a probe); what a
# linked library loads at run time is its own dependency (keyclient's setupapi and hid).
function(lumo_add_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;DEPENDS" ${ARGN})
  if(NOT LUMO_BUILD_TESTS)
    return()
  endif()
  find_package(GTest REQUIRED)
  lumo_add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${target} ${T_DEPENDS})
  endif()
  lumo_register_gtests(${target} ${T_ENVIRONMENT})
endfunction()

# A lumo_add_test whose tests run alone under ctest, for tests that time the
# system-wide key semaphore, which the other key tests would hold meanwhile.
function(lumo_add_serial_test target)
  set(LUMO_TEST_PROPERTIES RUN_SERIAL TRUE)
  lumo_add_test(${target} ${ARGN})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/LumoPrograms.cmake)
