cmake_minimum_required(VERSION 3.25)
# The release as a player gets it. The zip holds Varnel.asi at its root and
# otherwise only files named Varnel-*, the texts with Windows line ends; its
# Varnel.asi is the one the tests ran, imports only what it should, exports
# nothing, has no symbols, no debug sections and no build path in its bytes,
# and carries the version resource. SHA256SUMS matches the files beside it.
#   RELEASE_DIR VERSION ASI OBJDUMP NM WINDRES CHECK_IMPORTS BUILD_PATHS WORK_DIR
set(zip ${RELEASE_DIR}/Varnel-${VERSION}.zip)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK_DIR}
                COMMAND_ERROR_IS_FATAL ANY)
set(asi ${WORK_DIR}/Varnel.asi)

# Layout: nothing in folders, nothing that another mod might also ship.
file(GLOB_RECURSE unpacked LIST_DIRECTORIES true RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT unpacked)
if(NOT unpacked STREQUAL "Varnel-LICENSE.txt;Varnel-README.txt;Varnel.asi")
    message(FATAL_ERROR "the zip holds ${unpacked}, expected Varnel.asi, "
                        "Varnel-README.txt and Varnel-LICENSE.txt at its root")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ASI} ${asi} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the zip's Varnel.asi is not the one built and tested")
endif()

# Texts: every line feed (0a at a byte boundary) follows a carriage return (0d).
foreach(text Varnel-README.txt Varnel-LICENSE.txt)
    file(READ ${WORK_DIR}/${text} bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " spaced "${bytes}")
    string(REGEX MATCHALL "[0-9a-f][0-9a-f] 0a " line_ends "${spaced}")
    list(FILTER line_ends EXCLUDE REGEX "^0d")
    if(line_ends OR NOT spaced MATCHES " 0a ")
        message(FATAL_ERROR "${text} does not have Windows line ends throughout")
    endif()
endforeach()
file(READ ${WORK_DIR}/Varnel-README.txt readme)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT readme MATCHES "^Varnel ${version_pattern}\n" OR readme MATCHES "@")
    message(FATAL_ERROR "Varnel-README.txt does not start with the release's name and version")
endif()

# Imports and exports.
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DASI=${asi} -P ${CHECK_IMPORTS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the zip's Varnel.asi fails the import check")
endif()
execute_process(COMMAND ${OBJDUMP} -p -h ${asi} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n[ \t]+\\[ *[0-9]+\\] ([^\n]+)")
    message(FATAL_ERROR "Varnel.asi exports ${CMAKE_MATCH_1} and maybe more; it should export nothing")
endif()

# Stripped: no debug sections, no symbol table, no linker time stamp.
string(REGEX MATCHALL "\n +[0-9]+ +\\.z?debug[^ ]*" debug_sections "${dump}")
if(debug_sections)
    message(FATAL_ERROR "Varnel.asi has debug sections:${debug_sections}")
endif()
execute_process(COMMAND ${NM} ${asi} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_said)
if(symbols OR NOT nm_said MATCHES "no symbols")
    message(FATAL_ERROR "Varnel.asi has a symbol table:\n${symbols}")
endif()
if(NOT dump MATCHES "\nTime/Date[ \t]+Thu Jan  1 00:00:00 1970\n")
    string(REGEX MATCH "\nTime/Date[^\n]*" stamp "${dump}")
    message(FATAL_ERROR "Varnel.asi carries a link time stamp:${stamp}")
endif()

# No folder of the machine that built it.
file(READ ${asi} bytes HEX)
string(REPLACE "|" ";" build_paths "${BUILD_PATHS}")
foreach(path IN LISTS build_paths)
    string(HEX "${path}" path_hex)
    string(FIND "${bytes}" "${path_hex}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "Varnel.asi holds the build path ${path}")
    endif()
endforeach()

# The version resource, read back the way Windows shows it.
execute_process(COMMAND ${WINDRES} --input ${asi} --input-format=coff --output-format=rc
                OUTPUT_VARIABLE resource COMMAND_ERROR_IS_FATAL ANY)
foreach(field "ProductName\", \"Varnel\"" "ProductVersion\", \"${VERSION}\""
        "FileVersion\", \"${VERSION}\"" "OriginalFilename\", \"Varnel.asi\""
        "FileDescription\", \"[^\"]+\"" "LegalCopyright\", \"[^\"]*MIT License")
    if(NOT resource MATCHES "VALUE \"${field}")
        message(FATAL_ERROR "the version resource lacks ${field}:\n${resource}")
    endif()
endforeach()

# The sums.
file(STRINGS ${RELEASE_DIR}/SHA256SUMS sum_lines)
set(summed "")
foreach(line IN LISTS sum_lines)
    if(NOT line MATCHES "^([0-9a-f]+)  ([^/]+)$")
        message(FATAL_ERROR "SHA256SUMS has the line '${line}'")
    endif()
    set(name ${CMAKE_MATCH_2})
    file(SHA256 ${RELEASE_DIR}/${name} hash)
    if(NOT hash STREQUAL CMAKE_MATCH_1)
        message(FATAL_ERROR "SHA256SUMS does not match ${name}")
    endif()
    list(APPEND summed ${name})
endforeach()
if(NOT "Varnel-${VERSION}.zip" IN_LIST summed)
    message(FATAL_ERROR "SHA256SUMS does not list the zip")
endif()
message(STATUS "release: ${unpacked}; SHA256SUMS: ${summed}")
