# libFuzzer over the scenario language: the parser, varnel-sim's checks of
# names and folders, and the run's setup with a short game-time cap.
varnel_fuzz_target(varnel-fuzz-scenario ${PROJECT_SOURCE_DIR}/fuzz/fuzz_scenario.cpp)
target_link_libraries(varnel-fuzz-scenario PRIVATE varnel_scenario_fuzz)
