# The plugin as a shared library for the simulator.
varnel_plugin_library(varnel_plugin ${VARNEL_PLUGIN_SOURCES})
set_target_properties(varnel_plugin PROPERTIES OUTPUT_NAME varnel)

# varnel_sim_library(NAME): the simulated game, script host and Sim on this
# platform's layer, as an object library (the fuzz build makes its own).
function(varnel_sim_library name)
    add_library(${name} OBJECT ${VARNEL_SIM_SOURCES} ${VARNEL_PLATFORM_SOURCES}
                ${VARNEL_PLATFORM_POSIX_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/sim ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE
        VARNEL_PLUGIN_PATH="$<TARGET_FILE:varnel_plugin>")
    target_link_libraries(${name} PUBLIC ${CMAKE_DL_LIBS})
    add_dependencies(${name} varnel_plugin)
endfunction()
varnel_sim_library(varnel_sim)

# Executables export the host's functions so the loaded plugin finds them.
function(varnel_sim_executable name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    # Runs load the plugin built alongside: building one rebuilds the other.
    add_dependencies(${name} varnel_plugin)
endfunction()

# Scenario files, shared by varnel-sim and the tests.
add_library(varnel_scenario OBJECT ${VARNEL_SCENARIO_SOURCES})
target_link_libraries(varnel_scenario PUBLIC varnel_sim)

include(sim/live/live.cmake)
include(sim/compare/compare.cmake)
varnel_sim_executable(varnel-sim sim/main.cpp)
target_link_libraries(varnel-sim PRIVATE varnel_scenario varnel_live varnel_compare)
include(sim/chaos/chaos.cmake)

enable_testing()
add_subdirectory(tests)
add_subdirectory(bench)
