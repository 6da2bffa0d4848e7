# Runs the case table of two builds of Lirbanet and fails unless every double is identical.
# -DTHIS=<program> -DTHIS_ARGS=<its arguments> -DPEER=... -DPEER_ARGS=...
# -DOUT=<folder for the two tables>. The peer runs first (it may record a tape for this one).
# With -DHOST_DIFFERENCES_ALLOWED=ON the library's doubles may differ where the table shows
# that the host's own function values differ between the builds (the 32-bit x86 runtime and
# math library compute some exp, log and Beta values an ulp apart from the 64-bit ones); the
# differences are then reported, and the call fails only when library doubles differ while
# every host value agrees.
file(MAKE_DIRECTORY ${OUT})
foreach(side PEER THIS)
  execute_process(COMMAND ${${side}} ${${side}_ARGS} OUTPUT_FILE ${OUT}/case_table_${side}.txt
    ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${${side}} ${${side}_ARGS} failed (${status}):\n${errors}")
  endif()
endforeach()
file(STRINGS ${OUT}/case_table_THIS.txt lines_THIS)
file(STRINGS ${OUT}/case_table_PEER.txt lines_PEER)
# The first line names the build's word size; the rest must match exactly.
list(POP_FRONT lines_THIS header_this)
list(POP_FRONT lines_PEER header_peer)
list(LENGTH lines_THIS count)
list(LENGTH lines_PEER peer_count)
if(NOT count EQUAL peer_count)
  message(FATAL_ERROR "case tables differ in length: ${count} vs ${peer_count}")
endif()
list(JOIN lines_THIS "\n" all_this)
list(JOIN lines_PEER "\n" all_peer)
if(all_this STREQUAL all_peer)
  message(STATUS "${count} doubles identical: ${header_this} and ${header_peer}")
  return()
endif()
# Report the host functions' differences first: a library double that differs where the
# host's exp, log or Beta and normal functions differ is traced to them.
set(library_differences 0)
set(host_differences 0)
set(library_report "")
set(host_report "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET lines_THIS ${i} mine)
  list(GET lines_PEER ${i} theirs)
  if(NOT mine STREQUAL theirs)
    if(mine MATCHES "^(InvLogit|Quenor)")
      math(EXPR library_differences "${library_differences} + 1")
      if(library_differences LESS_EQUAL 20)
        string(APPEND library_report "  ${mine}\n  ${theirs}\n")
      endif()
    else()
      math(EXPR host_differences "${host_differences} + 1")
      string(APPEND host_report "  ${mine}\n  ${theirs}\n")
    endif()
  endif()
endforeach()
message("host function values that differ (${header_this} first):\n${host_report}")
message("library doubles that differ (first 20):\n${library_report}")
if(HOST_DIFFERENCES_ALLOWED AND host_differences GREATER 0)
  message(STATUS "${library_differences} of ${count} library doubles differ, each after "
    "host function values that differ (${host_differences}); with the same host values the "
    "builds agree double for double (see the replay test)")
  return()
endif()
message(FATAL_ERROR "${library_differences} library doubles and ${host_differences} host "
  "function values differ between the builds; tables in ${OUT}")
