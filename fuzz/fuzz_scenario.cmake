# libFuzzer over the scenario language: the parser, varnel-sim's checks of
# names and folders, and the run's setup with a short game-time cap.
target_compile_options(varnel_scenario PRIVATE -fsanitize=fuzzer-no-link)
varnel_sim_executable(varnel-fuzz-scenario ${PROJECT_SOURCE_DIR}/fuzz/fuzz_scenario.cpp)
target_link_libraries(varnel-fuzz-scenario PRIVATE varnel_scenario)
target_compile_options(varnel-fuzz-scenario PRIVATE -fsanitize=fuzzer)
target_link_options(varnel-fuzz-scenario PRIVATE -fsanitize=fuzzer)
