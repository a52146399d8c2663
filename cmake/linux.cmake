# The plugin as a shared library for the simulator.
varnel_plugin_library(varnel_plugin ${VARNEL_PLUGIN_SOURCES})
set_target_properties(varnel_plugin PROPERTIES OUTPUT_NAME varnel)

# The simulator's layers (the fuzz build makes its own, instrumented).
varnel_sim_layers(SYSTEM POSIX CHAOS)
# A session loads the plugin built alongside unless told otherwise.
target_compile_definitions(varnel_sim PRIVATE VARNEL_PLUGIN_PATH="$<TARGET_FILE:varnel_plugin>")

# varnel_sim_executable(NAME SOURCES...): a program that runs sessions. It
# links the seam and exports it, so the loaded plugin finds the host's
# functions; runs load the plugin built alongside, so building one rebuilds
# the other.
function(varnel_sim_executable name)
    varnel_check_sources(${name} ${ARGN})
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim varnel_seam)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(${name} varnel_plugin)
endfunction()

include(sim/compare/compare.cmake)
include(sim/live/live.cmake)
varnel_sim_executable(varnel-sim ${VARNEL_SIM_COMMAND_SOURCES})
target_link_libraries(varnel-sim PRIVATE varnel_scenario varnel_live varnel_compare)
include(sim/chaos/chaos.cmake)
if(VARNEL_FUZZ)
    include(fuzz/fuzz.cmake)
endif()

enable_testing()
add_subdirectory(tests)
add_subdirectory(bench)
