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


# The Wine check: a stand-in ScriptHookV.dll of our own and a runner that loads
# the real Varnel.asi, runs its scripts as Win32 fibers and answers natives from
# the simulator's game model. Every binary links its runtimes in, so Wine needs
# nothing beyond its own system libraries.
add_library(scripthook_standin SHARED sim/platform/seam_win32.cpp wincheck/ScriptHookV.def)
target_include_directories(scripthook_standin PRIVATE sim)
set_target_properties(scripthook_standin PROPERTIES OUTPUT_NAME ScriptHookV PREFIX "")
target_link_options(scripthook_standin PRIVATE -static -static-libgcc -static-libstdc++)

# The simulator's portable part, whatever files it grows, and its Win32 platform files.
file(GLOB VARNEL_SIM_PORTABLE_SOURCES CONFIGURE_DEPENDS
     sim/sim.cpp sim/host/*.cpp sim/game/*.cpp sim/scenario/*.cpp)
add_library(varnel_sim_win32 OBJECT ${VARNEL_SIM_PORTABLE_SOURCES}
            sim/platform/fiber_win32.cpp sim/platform/plugin_loader_win32.cpp)
target_include_directories(varnel_sim_win32 PUBLIC sim src)
# -O2 as on Linux: GCC 12's -O3 inlining raises false -Wrestrict errors in std::string.
target_compile_options(varnel_sim_win32 PUBLIC -O2)
# Found by LoadLibrary in the runner's own folder, next to ScriptHookV.dll.
target_compile_definitions(varnel_sim_win32 PRIVATE VARNEL_PLUGIN_PATH="Varnel.asi")

# Tests run Windows programs through a small wrapper around Debian's wine.
find_program(VARNEL_WINE NAMES wine wine64 wine-stable)
if(NOT VARNEL_WINE)
    # Not a reason to skip: the Wine tests fail, saying wine cannot be run.
    set(VARNEL_WINE wine)
endif()
set(VARNEL_WINE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(VARNEL_WINE_RUN ${CMAKE_CURRENT_BINARY_DIR}/wine-run)
configure_file(wincheck/wine-run.in ${VARNEL_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNEL_WINE_RUN})

add_executable(varnel-keyrun wincheck/key_run.cpp)
target_link_libraries(varnel-keyrun PRIVATE varnel_sim_win32)
target_link_options(varnel-keyrun PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(varnel-keyrun varnel_asi scripthook_standin)

enable_testing()
find_program(VARNEL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
find_program(VARNEL_NM NAMES x86_64-w64-mingw32-nm REQUIRED)
add_test(NAME asi_import_table
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VARNEL_OBJDUMP} -DASI=$<TARGET_FILE:varnel_asi>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_imports.cmake)

# Wine starts and runs our runner; the first start creates the prefix.
add_test(NAME wine_starts COMMAND varnel-keyrun --help)
set_tests_properties(wine_starts PROPERTIES FIXTURES_SETUP wine PASS_REGULAR_EXPRESSION
                     "usage: varnel-keyrun" TIMEOUT 300)

add_test(NAME wine_first_look
         COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${VARNEL_WINE_RUN}
                 -DRUNNER=$<TARGET_FILE:varnel-keyrun> -DASI=$<TARGET_FILE:varnel_asi>
                 -DNM=${VARNEL_NM} -DOBJDUMP=${VARNEL_OBJDUMP}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wincheck/first-look
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/wincheck/first_look.cmake)
set_tests_properties(wine_first_look PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
