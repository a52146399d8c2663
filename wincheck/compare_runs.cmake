cmake_minimum_required(VERSION 3.25)
# The same run on Linux and under Wine: both end alike and the files they
# leave are the same byte for byte. A difference fails with the first
# differing line of the first file that differs.
#   WINE_RUN      the Wine wrapper
#   NATIVE_RUN    the Linux command, arguments separated by '|'
#   WINDOWS_RUN   the Windows command, the same way
#   OUT_ARG       the option naming the output folder, appended to both commands
#   WORK_DIR      linux/ and windows/ are made in it
#   OUT_SUBDIR    where in the output folder the files lie (may be empty)
#   FILES         the files to compare, separated by '|'
#   EXPECT_STATUS the exit status both runs must have (default 0)
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)

if(NOT DEFINED EXPECT_STATUS)
    set(EXPECT_STATUS 0)
endif()
string(REPLACE "|" ";" native_run "${NATIVE_RUN}")
string(REPLACE "|" ";" windows_run "${WINDOWS_RUN}")
string(REPLACE "|" ";" files "${FILES}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/linux ${WORK_DIR}/windows)
run_program(linux ${native_run} ${OUT_ARG} ${WORK_DIR}/linux)
run_program(windows ${WINE_RUN} ${windows_run} ${OUT_ARG} ${WORK_DIR}/windows)

foreach(side linux windows)
    if(NOT "${${side}_status}" STREQUAL "${EXPECT_STATUS}")
        message(FATAL_ERROR "the ${side} run ended with ${${side}_status}, expected "
                            "${EXPECT_STATUS}:\n${${side}_out}\n${${side}_err}")
    endif()
endforeach()

# A line as sed's l command shows it: unprintable bytes escaped (a carriage
# return as \r), the end marked with $, so a difference in line ends shows too.
function(show_line file line out)
    execute_process(COMMAND sed -n "${line}{l 0;q}" ${file} OUTPUT_VARIABLE text)
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(name IN LISTS files)
    if(OUT_SUBDIR)
        set(name ${OUT_SUBDIR}/${name})
    endif()
    set(a ${WORK_DIR}/linux/${name})
    set(b ${WORK_DIR}/windows/${name})
    foreach(file ${a} ${b})
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "the run left no ${file}")
        endif()
    endforeach()
    execute_process(COMMAND cmp ${a} ${b} RESULT_VARIABLE differ OUTPUT_VARIABLE where
                    ERROR_VARIABLE where OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_STRIP_TRAILING_WHITESPACE)
    if(differ EQUAL 0)
        continue()
    endif()
    # "differ: byte B, line L", or "EOF on FILE after byte B, line L" when one is a prefix.
    if(where MATCHES "line ([0-9]+)")
        set(line ${CMAKE_MATCH_1})
        if(where MATCHES "EOF on [^ ]+ after byte [0-9]+, line")
            math(EXPR line "${line} + 1")
        endif()
    elseif(where MATCHES "EOF on [^ ]+ which is empty")
        set(line 1)
    else()
        message(FATAL_ERROR "cannot compare ${a} and ${b}: ${where}")
    endif()
    show_line(${a} ${line} linux_line)
    show_line(${b} ${line} windows_line)
    message(FATAL_ERROR "${name} differs from line ${line} on:\n"
                        "  linux:   ${linux_line}\n  windows: ${windows_line}\n(${where})")
endforeach()
message(STATUS "${FILES}: the same both ways")
