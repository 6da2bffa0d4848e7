# Reading src/build.manifest and the `sources` files of the folders under src/; the same
# files give ./configure the R build's lists, so the two builds cannot drift apart.

set(BETAPLAN_MANIFEST "${PROJECT_SOURCE_DIR}/src/build.manifest")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BETAPLAN_MANIFEST}")

# betaplan_sources(VAR FOLDER [WITHOUT_EXPORTS]): absolute paths of the files listed in
# src/FOLDER/sources; WITHOUT_EXPORTS leaves out the library entry file exports.cpp.
function(betaplan_sources var folder)
  cmake_parse_arguments(ARG "WITHOUT_EXPORTS" "" "" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${folder}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/sources")
  file(STRINGS "${dir}/sources" lines REGEX "^[^#]")
  set(files "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" file)
    if(file STREQUAL "" OR (ARG_WITHOUT_EXPORTS AND file STREQUAL "exports.cpp"))
      continue()
    endif()
    list(APPEND files "${dir}/${file}")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# betaplan_folder_objects(FOLDER TARGET): the object library that holds FOLDER's sources,
# for the libraries the manifest makes of that folder.
function(betaplan_folder_objects folder target)
  set_property(GLOBAL PROPERTY BETAPLAN_OBJECTS_${folder} ${target})
endfunction()

# Parses the manifest into BETAPLAN_FP_FLAGS, BETAPLAN_MANIFEST_LIBRARIES (names), for each
# library BETAPLAN_LIBRARY_<name>_FOLDERS and BETAPLAN_LIBRARY_<name>_EXPORTS, and
# BETAPLAN_GLUE_FOLDERS.
macro(betaplan_read_manifest)
  file(STRINGS "${BETAPLAN_MANIFEST}" _manifest_lines REGEX "^[a-z]")
  set(BETAPLAN_FP_FLAGS "")
  set(BETAPLAN_MANIFEST_LIBRARIES "")
  set(BETAPLAN_GLUE_FOLDERS "")
  foreach(_line IN LISTS _manifest_lines)
    separate_arguments(_words UNIX_COMMAND "${_line}")
    list(POP_FRONT _words _kind)
    if(_kind STREQUAL "fpflags")
      set(BETAPLAN_FP_FLAGS ${_words})
    elseif(_kind STREQUAL "library")
      list(POP_FRONT _words _name)
      list(FIND _words exports _at)
      if(_at LESS 1)
        message(FATAL_ERROR "build.manifest: library ${_name} needs folders and exports")
      endif()
      list(SUBLIST _words 0 ${_at} BETAPLAN_LIBRARY_${_name}_FOLDERS)
      math(EXPR _at "${_at} + 1")
      list(SUBLIST _words ${_at} -1 BETAPLAN_LIBRARY_${_name}_EXPORTS)
      list(APPEND BETAPLAN_MANIFEST_LIBRARIES ${_name})
    elseif(_kind STREQUAL "glue")
      list(APPEND BETAPLAN_GLUE_FOLDERS ${_words})
    else()
      message(FATAL_ERROR "build.manifest: unknown line kind '${_kind}'")
    endif()
  endforeach()
endmacro()

# Builds every library of the manifest whose first folder was configured, from that folder's
# exports.cpp and the object libraries of all its folders (the host layer is always linked).
function(betaplan_manifest_libraries)
  foreach(name IN LISTS BETAPLAN_MANIFEST_LIBRARIES)
    set(folders ${BETAPLAN_LIBRARY_${name}_FOLDERS})
    list(GET folders 0 main)
    get_property(main_objects GLOBAL PROPERTY BETAPLAN_OBJECTS_${main})
    if(NOT main_objects)
      continue()
    endif()
    set(core "")
    foreach(folder IN LISTS folders)
      if(folder STREQUAL "host")
        continue()
      endif()
      get_property(objects GLOBAL PROPERTY BETAPLAN_OBJECTS_${folder})
      list(APPEND core ${objects})
    endforeach()
    betaplan_shared_library(${name}
      SOURCES "${PROJECT_SOURCE_DIR}/src/${main}/exports.cpp"
      CORE ${core}
      EXPORTS ${BETAPLAN_LIBRARY_${name}_EXPORTS})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src"
      "${PROJECT_SOURCE_DIR}/inst/include")
  endforeach()
endfunction()
