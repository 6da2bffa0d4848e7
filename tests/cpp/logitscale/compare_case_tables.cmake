# Runs the case table of two builds of Lirbanet and fails unless every double is identical.
# -DTHIS=<program> -DTHIS_ARGS=<its arguments> -DPEER=... -DPEER_ARGS=...
# -DOUT=<folder for the two tables>. The peer runs first (it may record a tape for this one).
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
# Tables that differ pass only when the comparison program (-DCOMPARE=<program>
# "-DCOMPARE_ARGS=<its arguments>") shows that every library double that differs comes after a
# host function value that differs between the builds: the 32-bit x86 runtime and math
# library compute some exp, log and Beta values an ulp apart from the 64-bit ones.
if(COMPARE)
  execute_process(COMMAND ${COMPARE} ${COMPARE_ARGS} RESULT_VARIABLE status)
  if(status EQUAL 0)
    return()
  endif()
  message(FATAL_ERROR "library doubles differ where no host value differs before them; "
    "tables and tapes in ${OUT}")
endif()
message(FATAL_ERROR "the case tables of the two builds differ; tables in ${OUT}")
