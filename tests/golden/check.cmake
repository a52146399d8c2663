cmake_minimum_required(VERSION 3.25)
# A shipped scenario still makes the plugin say exactly what it said when its
# digests were recorded: the same KORVAN.log, trace and timeline, byte for
# byte. Reworking the simulator must not change a byte of these.
#   VARNEL_SIM  the varnel-sim command      SCENARIO  the scenario file
#   DIGESTS     the recorded digests        WORK_DIR  a scratch folder
#   EXTRA_ARGS  more options, separated by '|' (may be empty)
string(REPLACE "|" ";" extra_args "${EXTRA_ARGS}")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${VARNEL_SIM} --no-progress --quiet ${extra_args} --out ${WORK_DIR} ${SCENARIO}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "varnel-sim ended with ${status}:\n${out}\n${err}")
endif()
get_filename_component(name ${SCENARIO} NAME_WE)
file(STRINGS ${DIGESTS} lines)
foreach(line ${lines})
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _ "${line}")
    set(expected ${CMAKE_MATCH_1})
    set(file ${WORK_DIR}/${name}/${CMAKE_MATCH_2})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${CMAKE_MATCH_2} was not written")
    endif()
    file(SHA256 ${file} actual)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${CMAKE_MATCH_2} of ${name} differs from its recorded digest; "
                            "the run's files are in ${WORK_DIR}/${name}")
    endif()
endforeach()
