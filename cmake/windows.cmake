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
# Nothing is exported: the loader needs only the entry point, and the
# plugin's internals are no other module's business.
target_link_options(varnel_asi PRIVATE -static -static-libgcc -static-libstdc++
                    -Wl,--exclude-all-symbols)


# The Wine check: a stand-in ScriptHookV.dll of our own and a runner that loads
# the real Varnel.asi, runs its scripts as Win32 fibers and answers natives from
# the simulator's game model. Every binary links its runtimes in, so Wine needs
# nothing beyond its own system libraries.
add_library(scripthook_standin SHARED sim/platform/seam_win32.cpp wincheck/ScriptHookV.def)
target_include_directories(scripthook_standin PRIVATE sim)
set_target_properties(scripthook_standin PROPERTIES OUTPUT_NAME ScriptHookV PREFIX "")
target_link_options(scripthook_standin PRIVATE -static -static-libgcc -static-libstdc++)

# The simulator's portable part, whatever files it grows, and its Win32
# platform files; a file named *_posix.cpp has its *_win32.cpp counterpart.
file(GLOB VARNEL_SIM_PORTABLE_SOURCES CONFIGURE_DEPENDS
     sim/sim.cpp sim/host/*.cpp sim/game/*.cpp sim/scenario/*.cpp sim/picture/*.cpp)
list(FILTER VARNEL_SIM_PORTABLE_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
add_library(varnel_sim_win32 OBJECT ${VARNEL_SIM_PORTABLE_SOURCES}
            sim/platform/fiber_win32.cpp sim/platform/plugin_loader_win32.cpp
            sim/platform/stop_signals.cpp)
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

# The catalogue plugin of the Linux tests as a Windows library too: it calls
# every native, reads the clock and the keys, and can make the host fail.
add_library(catalogue_asi SHARED tests/catalogue_plugin.cpp)
add_dependencies(catalogue_asi scripthook_import)
target_include_directories(catalogue_asi PRIVATE src)
set_target_properties(catalogue_asi PROPERTIES OUTPUT_NAME catalogue PREFIX "" SUFFIX ".asi")
target_link_libraries(catalogue_asi PRIVATE ${SCRIPTHOOK_IMPORT_LIB})
target_link_options(catalogue_asi PRIVATE -static -static-libgcc -static-libstdc++)

# The runners, next to Varnel.asi and ScriptHookV.dll: varnel-sim runs
# scenario files as on Linux; varnel-firstlook tells which scripts were registered.
function(varnel_win32_runner name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim_win32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    add_dependencies(${name} varnel_asi catalogue_asi scripthook_standin)
endfunction()
varnel_win32_runner(varnel-sim sim/main.cpp)
varnel_win32_runner(varnel-firstlook wincheck/first_look.cpp)

# The Linux side of the comparison: the same sources built natively, in a
# build of their own inside this one.
include(ExternalProject)
set(VARNEL_NATIVE_DIR ${CMAKE_CURRENT_BINARY_DIR}/native)
ExternalProject_Add(native_simulator
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${VARNEL_NATIVE_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${VARNEL_NATIVE_DIR}
                  --target varnel-sim varnel_plugin catalogue_plugin
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    TEST_COMMAND "")
set(VARNEL_NATIVE_SIM ${VARNEL_NATIVE_DIR}/varnel-sim)
set(VARNEL_NATIVE_CATALOGUE ${VARNEL_NATIVE_DIR}/tests/libcatalogue_plugin.so)

enable_testing()
find_program(VARNEL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
find_program(VARNEL_NM NAMES x86_64-w64-mingw32-nm REQUIRED)
add_test(NAME asi_import_table
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VARNEL_OBJDUMP} -DASI=$<TARGET_FILE:varnel_asi>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_imports.cmake)

# Wine starts and runs our runner; the first start creates the prefix.
add_test(NAME wine_starts COMMAND varnel-sim --help)
set_tests_properties(wine_starts PROPERTIES FIXTURES_SETUP wine PASS_REGULAR_EXPRESSION
                     "usage: varnel-sim" TIMEOUT 300)

add_test(NAME wine_first_look
         COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${VARNEL_WINE_RUN}
                 -DRUNNER=$<TARGET_FILE:varnel-firstlook> -DASI=$<TARGET_FILE:varnel_asi>
                 -DNM=${VARNEL_NM} -DOBJDUMP=${VARNEL_OBJDUMP}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wincheck/first-look
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/wincheck/first_look.cmake)
set_tests_properties(wine_first_look PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# A scenario run on Linux and under Wine: both end alike and leave the same
# trace, KORVAN.log and timeline, byte for byte.
function(varnel_same_both_ways scenario files expect_status)
    get_filename_component(name ${scenario} NAME_WE)
    set(native_run ${VARNEL_NATIVE_SIM} --quiet --no-progress ${ARGN} ${scenario})
    set(windows_run $<TARGET_FILE:varnel-sim> --quiet --no-progress ${ARGN} ${scenario})
    list(TRANSFORM native_run REPLACE "^@plugin@$" ${VARNEL_NATIVE_CATALOGUE})
    list(TRANSFORM windows_run REPLACE "^@plugin@$" $<TARGET_FILE:catalogue_asi>)
    list(JOIN native_run "|" native_run)
    list(JOIN windows_run "|" windows_run)
    add_test(NAME same_both_ways.${name}
             COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${VARNEL_WINE_RUN} "-DNATIVE_RUN=${native_run}"
                     "-DWINDOWS_RUN=${windows_run}" -DOUT_ARG=--out -DOUT_SUBDIR=${name}
                     -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wincheck/${name}
                     "-DFILES=${files}" -DEXPECT_STATUS=${expect_status}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/wincheck/compare_runs.cmake)
    set_tests_properties(same_both_ways.${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900)
endfunction()

# Every shipped scenario, and a duty shift across the clock's wrap.
file(GLOB VARNEL_SCENARIOS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scenarios/*.scn)
foreach(scenario ${VARNEL_SCENARIOS} ${PROJECT_SOURCE_DIR}/wincheck/scenarios/duty_shift_wrap.scn)
    varnel_same_both_ways(${scenario} "trace.txt|KORVAN.log|timeline.txt" 0)
endforeach()
# The catalogue plugin: every native, the clock across the wrap, then a native
# the game lacks, so both hosts must stop alike. It writes no log.
varnel_same_both_ways(${PROJECT_SOURCE_DIR}/wincheck/scenarios/catalogue_wrap.scn
                      "trace.txt|timeline.txt" 1 --plugin @plugin@)

# The release: Varnel.asi, the player's README and the licence in one zip,
# the texts with Windows line ends.
set(VARNEL_RELEASE_VERSION 0.11a)
set(VARNEL_RELEASE_ZIP ${CMAKE_CURRENT_BINARY_DIR}/Varnel-${VARNEL_RELEASE_VERSION}.zip)
set(VARNEL_RELEASE_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/release-texts)
configure_file(package/README.txt ${VARNEL_RELEASE_TEXTS}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${VARNEL_RELEASE_TEXTS}/LICENSE @ONLY NEWLINE_STYLE CRLF)
set(stage ${CMAKE_CURRENT_BINARY_DIR}/release)
add_custom_command(
    OUTPUT ${VARNEL_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:varnel_asi> ${stage}/Varnel.asi
    COMMAND ${CMAKE_COMMAND} -E copy ${VARNEL_RELEASE_TEXTS}/README.txt
            ${VARNEL_RELEASE_TEXTS}/LICENSE ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VARNEL_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${VARNEL_RELEASE_ZIP}
            --format=zip Varnel.asi README.txt LICENSE
    DEPENDS varnel_asi ${VARNEL_RELEASE_TEXTS}/README.txt ${VARNEL_RELEASE_TEXTS}/LICENSE
    COMMENT "Packing Varnel-${VARNEL_RELEASE_VERSION}.zip")
add_custom_target(release ALL DEPENDS ${VARNEL_RELEASE_ZIP})

# What the zip holds, and the import table of the Varnel.asi in it.
add_test(NAME release_package
         COMMAND ${CMAKE_COMMAND} -DZIP=${VARNEL_RELEASE_ZIP} -DASI=$<TARGET_FILE:varnel_asi>
                 -DOBJDUMP=${VARNEL_OBJDUMP}
                 -DCHECK_IMPORTS=${CMAKE_CURRENT_SOURCE_DIR}/tests/check_imports.cmake
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wincheck/release
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/wincheck/check_release.cmake)
