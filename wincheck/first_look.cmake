cmake_minimum_required(VERSION 3.25)
# Varnel.asi under Wine: it registers exactly its five scripts, in order, and
# KORVAN.log then holds just the two header texts. The stripped library runs;
# the names of its entry points come from the unstripped one.
#   WINE_RUN RUNNER ASI ASI_DEBUG NM OBJDUMP WORK_DIR
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run_program(win ${WINE_RUN} ${RUNNER} --work-dir ${WORK_DIR})
if(NOT win_status EQUAL 0)
    message(FATAL_ERROR "the runner under Wine failed (${win_status}):\n${win_out}\n${win_err}")
endif()

# The registered entry points, as offsets into Varnel.asi, named from the
# symbol table of its unstripped image.
execute_process(COMMAND ${OBJDUMP} -p ${ASI} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" found "${headers}")
set(image_base "0x${CMAKE_MATCH_1}")
execute_process(COMMAND ${NM} -C --defined-only ${ASI_DEBUG} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCH "registered ([0-9]+) scripts" found "${win_out}")
if(NOT CMAKE_MATCH_1 EQUAL 5)
    message(FATAL_ERROR "expected 5 scripts registered, the runner says:\n${win_out}")
endif()
string(REGEX MATCHALL "script [0-9]+ \\+0x[0-9a-f]+" lines "${win_out}")
set(registered "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "script [0-9]+ \\+" "" offset "${line}")
    math(EXPR address "${image_base} + ${offset}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" address "${address}")
    string(LENGTH "${address}" length)
    math(EXPR padding "16 - ${length}")
    string(REPEAT "0" ${padding} zeros)
    if(symbols MATCHES "\n${zeros}${address} [Tt] ([^.\n(][^\n(]*)")
        list(APPEND registered "${CMAKE_MATCH_1}")
    else()
        list(APPEND registered "?${address}")
    endif()
endforeach()
set(expected log_banner_script duty_watch_script status_hud_script keybind_script callout_script)
if(NOT registered STREQUAL expected)
    message(FATAL_ERROR "registered scripts, in order:\n  ${registered}\nexpected\n  ${expected}")
endif()

# Read as hex: file(READ) in text mode drops the carriage returns.
file(READ ${WORK_DIR}/KORVAN.log log HEX)
string(HEX "#Varnel Log\r\n#For help please visit https://varnel.example.org/help \r\n\r\n" headers)
if(NOT log STREQUAL headers)
    message(FATAL_ERROR "KORVAN.log holds the bytes\n  ${log}\nexpected\n  ${headers}")
endif()
message(STATUS "scripts registered in order: ${registered}; KORVAN.log holds the header texts")
