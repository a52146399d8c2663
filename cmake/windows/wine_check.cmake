# The Wine check: the real Varnel.asi run by the stand-in script hook under
# Wine, and its runs compared byte for byte with the same runs on Linux.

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
# A test that names a runner runs it through the wrapper.
set_target_properties(varnel-sim varnel-firstlook PROPERTIES CROSSCOMPILING_EMULATOR
                      ${VARNEL_WINE_RUN})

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

# Wine starts and runs our runner; the first start creates the prefix.
add_test(NAME wine_starts COMMAND varnel-sim --help)
set_tests_properties(wine_starts PROPERTIES FIXTURES_SETUP wine PASS_REGULAR_EXPRESSION
                     "usage: varnel-sim" TIMEOUT 300)

add_test(NAME wine_first_look
         COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${VARNEL_WINE_RUN}
                 -DRUNNER=$<TARGET_FILE:varnel-firstlook> -DASI=${VARNEL_ASI}
                 -DASI_DEBUG=${VARNEL_ASI_DEBUG}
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

