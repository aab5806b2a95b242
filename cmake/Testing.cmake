# Test helpers shared by every folder.
#
# GUI tests run on one Xvfb server that a CTest fixture starts for the whole run; the
# with-display wrapper points each test at it and gives it a fresh XDG_RUNTIME_DIR.

find_package(GTest REQUIRED)

set(XVFB_STATE_DIR ${CMAKE_BINARY_DIR}/xvfb)
set(WITH_DISPLAY ${PROJECT_SOURCE_DIR}/scripts/with-display)

add_test(NAME xvfb_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-start ${XVFB_STATE_DIR})
add_test(NAME xvfb_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-stop ${XVFB_STATE_DIR})
set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb)
set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb)

# A test program that needs no display.
function(add_plain_test name target)
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}>)
endfunction()

# A test program that opens windows or OpenGL contexts.
function(add_gui_test name target)
  add_test(NAME ${name}
           COMMAND ${WITH_DISPLAY} ${XVFB_STATE_DIR} $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED xvfb TIMEOUT 300)
endfunction()
