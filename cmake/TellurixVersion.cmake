# The tellurix version, defined once as TELLURIX_VERSION in engine/include/engine_facts.h.
# Included: sets TELLURIX_VERSION. As a script (cmake -P TellurixVersion.cmake): prints it on
# standard output, which is how setup.py reads it.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../engine/include/engine_facts.h" TELLURIX_VERSION
     REGEX "^#define TELLURIX_VERSION ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" TELLURIX_VERSION "${TELLURIX_VERSION}")
if(NOT TELLURIX_VERSION MATCHES "^[^\" ]+$")
  message(FATAL_ERROR "No TELLURIX_VERSION in engine/include/engine_facts.h")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${TELLURIX_VERSION}")
endif()
