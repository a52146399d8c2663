# Varnel.asi: the shipped library. The runtimes are linked in, so its import
# table names only ScriptHookV.dll and system libraries.
find_program(VARNEL_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool
             x86_64-w64-mingw32-dlltool REQUIRED)
find_program(VARNEL_WINDRES NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-windres
             x86_64-w64-mingw32-windres REQUIRED)
find_program(VARNEL_STRIP NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-strip
             x86_64-w64-mingw32-strip REQUIRED)

set(SCRIPTHOOK_IMPORT_LIB ${CMAKE_CURRENT_BINARY_DIR}/libScriptHookV.a)
add_custom_command(
    OUTPUT ${SCRIPTHOOK_IMPORT_LIB}
    COMMAND ${VARNEL_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/ScriptHookV.def
            -l libScriptHookV.a
    # dlltool names its symbols after the output path: a relative one keeps
    # the build folder out of the debug file.
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/ScriptHookV.def
    COMMENT "Generating the ScriptHookV import library")
add_custom_target(scripthook_import DEPENDS ${SCRIPTHOOK_IMPORT_LIB})

# The version resource Windows shows in the file's properties; the licence's
# copyright line names the authors.
file(STRINGS LICENSE VARNEL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9]+ " "" VARNEL_AUTHORS "${VARNEL_COPYRIGHT}")
set(version_rc ${VARNEL_GENERATED_DIR}/version.rc)
set(version_res ${VARNEL_GENERATED_DIR}/version_rc.obj)
configure_file(cmake/windows/version.rc.in ${version_rc} @ONLY)
add_custom_command(
    OUTPUT ${version_res}
    COMMAND ${VARNEL_WINDRES} --input ${version_rc} --output ${version_res} --output-format=coff
    DEPENDS ${version_rc}
    COMMENT "Compiling the version resource")

# The linker writes the whole image with its symbols and debug information,
# kept for crash reports; the stripped copy beside it, Varnel.asi, is the one
# the tests run and the zip ships. The same sources give the same bytes in
# any folder at any time: paths are mapped away, the linker writes no time
# stamp, and unused sections are left out.
varnel_plugin_library(varnel_asi ${VARNEL_PLUGIN_SOURCES} ${version_res})
set_target_properties(varnel_asi PROPERTIES OUTPUT_NAME Varnel SUFFIX ".asi.debug")
target_compile_options(varnel_asi PRIVATE -ffunction-sections -fdata-sections
                       -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                       -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
target_link_options(varnel_asi PRIVATE -Wl,--gc-sections -Wl,--no-insert-timestamp)
set(VARNEL_ASI ${CMAKE_CURRENT_BINARY_DIR}/Varnel.asi)
set(VARNEL_ASI_DEBUG $<TARGET_FILE:varnel_asi>)
# strip writes the time into the header unless SOURCE_DATE_EPOCH says otherwise:
# 0, as the linker leaves it.
add_custom_command(TARGET varnel_asi POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${VARNEL_STRIP} --strip-all -o ${VARNEL_ASI} $<TARGET_FILE:varnel_asi>
    BYPRODUCTS ${VARNEL_ASI}
    COMMENT "Stripping Varnel.asi")
