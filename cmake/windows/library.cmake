# Varnel.asi: the shipped library. The runtimes are linked in, so its import
# table names only ScriptHookV.dll and system libraries.
find_program(VARNEL_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool
             x86_64-w64-mingw32-dlltool REQUIRED)

set(SCRIPTHOOK_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libScriptHookV.a)
add_custom_command(
    OUTPUT ${SCRIPTHOOK_IMPORT_LIB}
    COMMAND ${VARNEL_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/ScriptHookV.def
            -l ${SCRIPTHOOK_IMPORT_LIB}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/ScriptHookV.def
    COMMENT "Generating the ScriptHookV import library")
add_custom_target(scripthook_import DEPENDS ${SCRIPTHOOK_IMPORT_LIB})

varnel_plugin_library(varnel_asi ${VARNEL_PLUGIN_SOURCES})
set_target_properties(varnel_asi PROPERTIES OUTPUT_NAME Varnel)
