cmake_minimum_required(VERSION 3.25)
# A shipped scenario still makes the plugin say exactly what it said when its
# golden files were recorded: the same KORVAN.log and timeline (kept as text,
# beside this file, in a folder named for the scenario) and the same trace
# (kept as its digest: it runs to megabytes), byte for byte. Reworking the
# simulator must not change a byte of these. A text that differs is shown as
# a diff.
#   VARNEL_SIM  the varnel-sim command      SCENARIO  the scenario file
#   GOLDEN      the folder of recorded files  WORK_DIR  a scratch folder
#   EXTRA_ARGS  more options, separated by '|' (may be empty)
string(REPLACE "|" ";" extra_args "${EXTRA_ARGS}")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${VARNEL_SIM} --no-progress --quiet ${extra_args} --out ${WORK_DIR} ${SCENARIO}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "varnel-sim ended with ${status}:\n${out}\n${err}")
endif()
get_filename_component(name ${SCENARIO} NAME_WE)
set(run ${WORK_DIR}/${name})
set(differ "")
foreach(text KORVAN.log timeline.txt)
    if(NOT EXISTS ${run}/${text})
        message(FATAL_ERROR "${text} was not written")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GOLDEN}/${text} ${run}/${text}
                    RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        execute_process(COMMAND diff -u --label recorded/${text} --label run/${text}
                                ${GOLDEN}/${text} ${run}/${text}
                        OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
        message("${text} of ${name} differs from the recorded one:\n${shown}")
        list(APPEND differ ${text})
    endif()
endforeach()
file(STRINGS ${GOLDEN}/trace.txt.sha256 line)
string(REGEX MATCH "^([0-9a-f]+)  trace\\.txt$" _ "${line}")
if(NOT EXISTS ${run}/trace.txt)
    message(FATAL_ERROR "trace.txt was not written")
endif()
file(SHA256 ${run}/trace.txt actual)
if(NOT actual STREQUAL CMAKE_MATCH_1)
    list(APPEND differ trace.txt)
endif()
if(differ)
    list(JOIN differ ", " differ)
    message(FATAL_ERROR "${name}: ${differ} differ from the recorded files in ${GOLDEN}; "
                        "the run's files are in ${run}")
endif()
