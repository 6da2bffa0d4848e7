# betaplan_shared_library(NAME SOURCES src... CORE objlib... EXPORTS sym...)
#
# Builds NAME.so (no "lib" prefix, as R's loader expects) from SOURCES (the exports file), the
# object libraries CORE (each listed: object libraries do not link transitively) and the
# host layer, and limits its dynamic symbol table to EXPORTS with a linker
# version script, so that nothing but the listed functions can be reached from outside.
function(betaplan_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;CORE;EXPORTS" ${ARGN})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  list(JOIN ARG_EXPORTS ";\n    " symbols)
  file(WRITE "${script}" "{\n  global:\n    ${symbols};\n  local:\n    *;\n};\n")
  add_library(${name} SHARED ${ARG_SOURCES})
  if(ARG_CORE)
    target_link_libraries(${name} PRIVATE ${ARG_CORE})
  endif()
  target_link_libraries(${name} PRIVATE betaplan_host Rmath::Rmath m)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
  if(NOT BETAPLAN_SANITIZER_FLAGS)
    # Sanitizer runtimes come from the program that loads the library, not from the library.
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LINK_DEPENDS "${script}" LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
  set_property(GLOBAL APPEND PROPERTY BETAPLAN_LIBRARIES ${name})
endfunction()

# betaplan_glue_folders(): the numerical folders of the R package's glue library, for their
# GoogleTest suites: their own CMakeLists.txt where they have one, else one object library of
# their sources. The host layer and the library folders whose internals the glue also takes
# are built by then.
function(betaplan_glue_folders)
  foreach(folder IN LISTS BETAPLAN_GLUE_FOLDERS)
    get_property(built GLOBAL PROPERTY BETAPLAN_OBJECTS_${folder})
    if(folder STREQUAL "glue" OR folder STREQUAL "host" OR built)
      continue()
    elseif(EXISTS "${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt")
      add_subdirectory("${PROJECT_SOURCE_DIR}/src/${folder}" "${PROJECT_BINARY_DIR}/src/${folder}")
    else()
      betaplan_sources(glue_sources ${folder})
      add_library(betaplan_${folder} OBJECT ${glue_sources})
      target_link_libraries(betaplan_${folder} PUBLIC betaplan_host)
    endif()
  endforeach()
endfunction()
