# libFuzzer over whole plugin sessions. The simulator and the checks are
# instrumented for coverage; the plugin library is not, since every input
# loads it afresh (its own coverage comes from the native-call features).
target_compile_options(varnel_sim PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(varnel_chaos PRIVATE -fsanitize=fuzzer-no-link)
varnel_sim_executable(varnel-fuzz ${PROJECT_SOURCE_DIR}/fuzz/fuzz_session.cpp)
target_link_libraries(varnel-fuzz PRIVATE varnel_chaos)
target_compile_options(varnel-fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(varnel-fuzz PRIVATE -fsanitize=fuzzer)
add_dependencies(varnel-fuzz varnel_plugin)

# The scenario language has its own target beside the session fuzzer.
include(${PROJECT_SOURCE_DIR}/fuzz/fuzz_scenario.cmake)
