cmake_minimum_required(VERSION 3.25)
# Reads Varnel.asi's import table: from ScriptHookV.dll exactly the five
# decorated names, and otherwise only the system libraries.
execute_process(COMMAND ${OBJDUMP} -p ${ASI} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${ASI}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${dump}")
set(dlls "")
foreach(line IN LISTS dll_lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    list(APPEND dlls "${dll}")
endforeach()
list(SORT dlls)
set(allowed KERNEL32.dll USER32.dll msvcrt.dll ScriptHookV.dll)
foreach(dll IN LISTS dlls)
    if(NOT dll IN_LIST allowed)
        message(FATAL_ERROR "Varnel.asi imports from ${dll}; only ${allowed} are allowed")
    endif()
endforeach()
if(NOT "ScriptHookV.dll" IN_LIST dlls)
    message(FATAL_ERROR "Varnel.asi does not import from ScriptHookV.dll")
endif()

# The names listed under ScriptHookV.dll, up to the next DLL or the end of the table.
string(REGEX MATCH "DLL Name: ScriptHookV\\.dll\n[^\n]*\n(([ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^\n]+\n)*)"
       block "${dump}")
set(block "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[?][^\n]+" names "${block}")
list(SORT names)
set(expected
    "?nativeCall@@YAPEA_KXZ"
    "?nativeInit@@YAX_K@Z"
    "?nativePush64@@YAX_K@Z"
    "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z"
    "?scriptWait@@YAXK@Z")
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "ScriptHookV.dll imports are\n  ${names}\nexpected\n  ${expected}")
endif()
message(STATUS "imports: ${dlls}; ScriptHookV.dll: ${names}")
