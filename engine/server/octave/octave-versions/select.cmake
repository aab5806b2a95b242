# The folder of Octave-version files (its own oct-opengl.h) for the installed Octave. Each
# supported version has a folder named after it; any other version stops configure, since a
# renderer table from another version would make Octave call the wrong OpenGL functions.
#
# Included: tellurix_octave_version_folder(<version> <result variable>).
# As a script (cmake -DOCTAVE_VERSION_TEXT=<version> -P select.cmake): prints the folder, or
# fails as configure would.

function(tellurix_supported_octave_versions result)
  file(GLOB headers RELATIVE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}"
       "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*/oct-opengl.h")
  list(TRANSFORM headers REPLACE "/oct-opengl.h$" "")
  list(SORT headers COMPARE NATURAL)
  set(${result} "${headers}" PARENT_SCOPE)
endfunction()

function(tellurix_octave_version_folder version result)
  set(folder "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${version}")
  if(NOT version STREQUAL "" AND EXISTS "${folder}/oct-opengl.h")
    set(${result} "${folder}" PARENT_SCOPE)
    return()
  endif()
  tellurix_supported_octave_versions(supported)
  list(JOIN supported ", " supported)
  message(FATAL_ERROR
    "Octave ${version} is not supported: the engine server draws figures through Octave's "
    "own OpenGL call table, which it carries for Octave ${supported} only. Install one of "
    "those, or add that version's libinterp/corefcn/oct-opengl.h, unchanged from its source, "
    "as engine/server/octave/octave-versions/<version>/oct-opengl.h.")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tellurix_octave_version_folder("${OCTAVE_VERSION_TEXT}" folder)
  message("${folder}")
endif()
