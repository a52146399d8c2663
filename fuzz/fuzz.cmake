# libFuzzer targets. The fuzz build has its own copies of the simulator's
# layers, instrumented for coverage; the plugin library is not, since every
# input loads it afresh (its own coverage comes from the native-call features).
varnel_sim_layers(SYSTEM POSIX SUFFIX _fuzz CHAOS COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
target_compile_definitions(varnel_sim_fuzz PRIVATE
    VARNEL_PLUGIN_PATH="$<TARGET_FILE:varnel_plugin>")

# varnel_fuzz_target(NAME SOURCES...): a libFuzzer executable over the
# instrumented simulator, loading the plugin built alongside. Link the
# instrumented layer it drives as well.
function(varnel_fuzz_target name)
    varnel_check_sources(${name} ${ARGN})
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim_fuzz varnel_seam_fuzz)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(${name} varnel_plugin)
endfunction()

# Whole plugin sessions under the chaos checks.
varnel_fuzz_target(varnel-fuzz ${VARNEL_FUZZ_SESSION_SOURCES})
target_link_libraries(varnel-fuzz PRIVATE varnel_chaos_fuzz)

# The scenario language: the parser, varnel-sim's checks of names and
# folders, and the run's setup with a short game-time cap.
varnel_fuzz_target(varnel-fuzz-scenario ${VARNEL_FUZZ_SCENARIO_SOURCES})
target_link_libraries(varnel-fuzz-scenario PRIVATE varnel_scenario_fuzz)

# The live session's requests as the server reads them, and the scenario
# lines they stand for.
varnel_fuzz_target(varnel-fuzz-request ${VARNEL_FUZZ_REQUEST_SOURCES})
target_link_libraries(varnel-fuzz-request PRIVATE varnel_scenario_fuzz)

# What the fuzz preset builds: every fuzzer.
add_custom_target(fuzzers DEPENDS varnel-fuzz varnel-fuzz-scenario varnel-fuzz-request)
