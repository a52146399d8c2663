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

add_library(varnel_asi SHARED ${VARNEL_PLUGIN_SOURCES})
add_dependencies(varnel_asi scripthook_import)
target_include_directories(varnel_asi PRIVATE src)
set_target_properties(varnel_asi PROPERTIES OUTPUT_NAME Varnel PREFIX "" SUFFIX ".asi")
target_link_libraries(varnel_asi PRIVATE ${SCRIPTHOOK_IMPORT_LIB})
target_link_options(varnel_asi PRIVATE -static -static-libgcc -static-libstdc++)

enable_testing()
find_program(VARNEL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME asi_import_table
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VARNEL_OBJDUMP} -DASI=$<TARGET_FILE:varnel_asi>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_imports.cmake)
