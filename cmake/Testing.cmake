# Test helpers shared by every folder.
#
# GUI tests run on one Xvfb server that a CTest fixture starts for the whole run; the
# with-display wrapper points each test at it and gives it a fresh XDG_RUNTIME_DIR.

find_package(GTest REQUIRED)

set(XVFB_STATE_DIR ${CMAKE_BINARY_DIR}/xvfb)

# In a sanitizer build, programs built without the sanitizers (Python, projects built against
# the installed packages) load our instrumented libraries only with the sanitizer runtimes
# preloaded. Leak checking stays with our own test programs: Python and Mesa keep
# allocations until exit by design.
set(SANITIZER_PRELOAD_ENVIRONMENT "")
if(TELLURIX_SANITIZE)
  set(preload "")
  foreach(runtime libasan.so libubsan.so)
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND preload ${path})
  endforeach()
  string(REPLACE ";" ":" preload "${preload}")
  # TELLURIX_SANITIZED: the tests that measure memory growth skip themselves (the sanitizer
  # holds freed memory in quarantine), also when ctest is run directly.
  set(SANITIZER_PRELOAD_ENVIRONMENT
      "LD_PRELOAD=${preload};ASAN_OPTIONS=detect_leaks=0;TELLURIX_SANITIZED=1")
endif()
set(WITH_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/with-display)

add_test(NAME xvfb_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-start ${XVFB_STATE_DIR})
add_test(NAME xvfb_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-stop ${XVFB_STATE_DIR})
set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb)
set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb)
add_test(NAME xvfb_stop_stale_pid COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/xvfb-stop-stale-pid)

# A test program that needs no display.
function(add_plain_test name target)
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}>)
endfunction()

# A test program that opens windows or OpenGL contexts.
function(add_gui_test name target)
  add_test(NAME ${name}
           COMMAND ${WITH_DISPLAY} ${XVFB_STATE_DIR} $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED xvfb TIMEOUT 300)
  if(TELLURIX_SANITIZE)
    # Mesa's drivers and D-Bus keep allocations until exit that no one frees: not our leaks.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

# A test program that needs a window manager: it runs on a private Xvfb server of its own with
# openbox managing it (scripts/with-window-manager), so the others never see a window manager.
function(add_window_manager_test name target)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-window-manager $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(TELLURIX_SANITIZE)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
endfunction()

# Projects that use the installed packages: a fixture installs this build to a fresh prefix
# once, and each such project is configured, built and run against that prefix alone.
set(TEST_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/installed)
add_test(NAME install_to_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/install-fresh ${CMAKE_BINARY_DIR} ${TEST_INSTALL_PREFIX})
set_tests_properties(install_to_prefix PROPERTIES FIXTURES_SETUP installed_prefix)

# A test that builds the project in source_dir against the installed prefix and runs its
# program `app`; with GUI, on the test run's X server.
function(add_installed_user_test name source_dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GUI" "" "")
  set(fixtures installed_prefix)
  set(wrapper "")
  if(arg_GUI)
    list(APPEND fixtures xvfb)
    set(wrapper ${WITH_DISPLAY} ${XVFB_STATE_DIR})
  endif()
  add_test(NAME ${name}
           COMMAND ${wrapper} ${PROJECT_SOURCE_DIR}/scripts/build-installed-user ${source_dir}
                   ${CMAKE_BINARY_DIR}/installed-users/${name} ${TEST_INSTALL_PREFIX})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}" TIMEOUT 300)
  if(TELLURIX_SANITIZE)
    # The installed static library is instrumented: the project links the runtimes too.
    set(flags "-fsanitize=address,undefined")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "${SANITIZER_PRELOAD_ENVIRONMENT};CFLAGS=${flags};CXXFLAGS=${flags};LDFLAGS=${flags}")
  endif()
endfunction()
