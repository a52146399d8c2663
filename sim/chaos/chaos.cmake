# Chaos sessions: seeded faults around the plugin, invariants checked per frame.
add_library(varnel_chaos OBJECT
    ${PROJECT_SOURCE_DIR}/sim/chaos/system_texts.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/violations.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/handle_check.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/plugin_state.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/made_tally.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/drawing_rules.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/log_order.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/monitor.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/faults.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/chaos_driver.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/session.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/report.cpp
    ${PROJECT_SOURCE_DIR}/sim/chaos/options.cpp
)
target_link_libraries(varnel_chaos PUBLIC varnel_sim)

varnel_sim_executable(varnel-chaos ${PROJECT_SOURCE_DIR}/sim/chaos/main.cpp)
target_link_libraries(varnel-chaos PRIVATE varnel_chaos)

# The fuzz target needs clang's libFuzzer: the fuzz preset turns it on.
option(VARNEL_FUZZ "Build the libFuzzer target over whole plugin sessions (clang)" OFF)
if(VARNEL_FUZZ)
    include(${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake)
endif()
