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
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim_fuzz varnel_seam_fuzz)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(${name} varnel_plugin)
endfunction()

# Whole plugin sessions under the chaos checks.
varnel_fuzz_target(varnel-fuzz ${PROJECT_SOURCE_DIR}/fuzz/fuzz_session.cpp)
target_link_libraries(varnel-fuzz PRIVATE varnel_chaos_fuzz)

# The scenario language has its own target beside the session fuzzer.
include(${PROJECT_SOURCE_DIR}/fuzz/fuzz_scenario.cmake)
