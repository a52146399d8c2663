# A seed names a run in any process: varnel-chaos run twice with one seed
# prints the same session line, digest included (wall time aside).
# Usage: cmake -DCHAOS=<varnel-chaos> -DSEED=<n> -DHOURS=<h> -P chaos_seed_check.cmake
foreach(run first second)
    execute_process(COMMAND ${CHAOS} --seed ${SEED} --hours ${HOURS} --quiet
                    OUTPUT_VARIABLE output RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "varnel-chaos --seed ${SEED} failed (${status}):\n${output}")
    endif()
    string(REGEX MATCH "seed [0-9]+: [^\n]*digest [0-9a-f]+" line_${run} "${output}")
    if(line_${run} STREQUAL "")
        message(FATAL_ERROR "no session line with a digest in:\n${output}")
    endif()
endforeach()
if(NOT line_first STREQUAL line_second)
    message(FATAL_ERROR "one seed, two runs:\n  ${line_first}\n  ${line_second}")
endif()
message(STATUS "${line_first}")
