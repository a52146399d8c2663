cmake_minimum_required(VERSION 3.25)
# The release zip holds exactly Varnel.asi (the one the tests ran), README.txt
# and LICENSE with Windows line ends; its Varnel.asi imports only what it
# should and exports nothing.
#   ZIP ASI OBJDUMP CHECK_IMPORTS WORK_DIR
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK_DIR}
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE unpacked RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT unpacked)
if(NOT unpacked STREQUAL "LICENSE;README.txt;Varnel.asi")
    message(FATAL_ERROR "the zip holds ${unpacked}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ASI} ${WORK_DIR}/Varnel.asi
                RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the zip's Varnel.asi is not the one built and tested")
endif()
foreach(text README.txt LICENSE)
    file(READ ${WORK_DIR}/${text} bytes HEX)
    # Every line feed (0a at a byte boundary) follows a carriage return (0d).
    string(REGEX REPLACE "(..)" "\\1 " spaced "${bytes}")
    string(REGEX MATCHALL "[0-9a-f][0-9a-f] 0a " line_ends "${spaced}")
    list(FILTER line_ends EXCLUDE REGEX "^0d")
    if(line_ends OR NOT spaced MATCHES " 0a ")
        message(FATAL_ERROR "${text} does not have Windows line ends throughout")
    endif()
endforeach()
file(READ ${WORK_DIR}/README.txt readme)
if(NOT readme MATCHES "^Varnel 0\\.11a\n" OR readme MATCHES "@")
    message(FATAL_ERROR "README.txt does not start with the release's name and version")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DASI=${WORK_DIR}/Varnel.asi
                        -P ${CHECK_IMPORTS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the zip's Varnel.asi fails the import check")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${WORK_DIR}/Varnel.asi OUTPUT_VARIABLE dump
                COMMAND_ERROR_IS_FATAL ANY)
if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n[ \t]+\\[ *[0-9]+\\] ([^\n]+)")
    message(FATAL_ERROR "Varnel.asi exports ${CMAKE_MATCH_1} and maybe more; it should export nothing")
endif()
message(STATUS "release zip: ${unpacked}")
