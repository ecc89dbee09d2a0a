# The layering rule, checked on the sources: a folder includes only its own
# headers and those of the layers below it. Run as
#   cmake -DSOURCE_DIR=<root> -P tests/layers_test.cmake
# and fails with one line per include of a higher layer.
#
cmake_minimum_required(VERSION 3.25)

# Layers, lowest first, and what each may include:
set(allowed_base    base)
set(allowed_logread base logread)
set(allowed_symbols base logread symbols)
set(allowed_replay  base logread symbols replay)
set(allowed_reports base logread symbols replay reports)
set(allowed_view    base logread symbols replay reports view)
set(allowed_cli     base logread symbols replay reports cli)
set(allowed_app     base logread symbols replay reports view app)
set(project_folders base logread symbols replay reports view cli app)

set(violations "")
foreach(layer IN LISTS project_folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST project_folders)
        continue()
      endif()
      if(NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND violations "  ${shown}: ${line} (${layer} may not include ${folder})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes of a higher layer:\n${violations}")
endif()
