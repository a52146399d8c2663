# The plugin as a shared library for the simulator. Only DllMain is visible and
# its own references bind inside it, so each load is a fresh, private copy.
add_library(varnel_plugin SHARED ${VARNEL_PLUGIN_SOURCES})
target_include_directories(varnel_plugin PRIVATE src)
set_target_properties(varnel_plugin PROPERTIES OUTPUT_NAME varnel CXX_VISIBILITY_PRESET hidden)
target_compile_options(varnel_plugin PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_link_options(varnel_plugin PRIVATE -Wl,-Bsymbolic)

# The simulated script host and game. Fibers switch without a system call
# where the processor has its own switch; ucontext serves everywhere else.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_x86_64.cpp)
else()
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_ucontext.cpp)
endif()
add_library(varnel_sim OBJECT
    sim/sim.cpp
    sim/host/host.cpp
    sim/host/trace.cpp
    sim/game/world.cpp
    sim/game/model_names.cpp
    sim/game/native_table.cpp
    sim/game/natives_player.cpp
    sim/game/natives_entity.cpp
    sim/game/natives_ped.cpp
    sim/game/natives_vehicle.cpp
    sim/game/natives_model.cpp
    sim/game/natives_blip.cpp
    sim/game/natives_screen.cpp
    sim/game/text_metrics.cpp
    sim/game/screen.cpp
    sim/game/menu_view.cpp
    sim/picture/frame_svg.cpp
    sim/picture/frame_png_posix.cpp
    ${VARNEL_FIBER_SOURCE}
    sim/platform/plugin_loader_posix.cpp
    sim/platform/seam_posix.cpp
    sim/platform/stop_signals.cpp
)
target_include_directories(varnel_sim PUBLIC sim src)
target_compile_definitions(varnel_sim PRIVATE
    VARNEL_PLUGIN_PATH="$<TARGET_FILE:varnel_plugin>")
target_link_libraries(varnel_sim PUBLIC ${CMAKE_DL_LIBS})
add_dependencies(varnel_sim varnel_plugin)

# Executables export the host's functions so the loaded plugin finds them.
function(varnel_sim_executable name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_sim)
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    # Runs load the plugin built alongside: building one rebuilds the other.
    add_dependencies(${name} varnel_plugin)
endfunction()

# Scenario files: parser and runner, shared by varnel-sim and the tests.
add_library(varnel_scenario OBJECT
    sim/scenario/conditions.cpp
    sim/scenario/key_names.cpp
    sim/scenario/output_names.cpp
    sim/scenario/parser.cpp
    sim/scenario/pictures.cpp
    sim/scenario/run_output.cpp
    sim/scenario/run_watch.cpp
    sim/scenario/runner.cpp
    sim/scenario/screen_reading.cpp
    sim/scenario/words.cpp
)
target_link_libraries(varnel_scenario PUBLIC varnel_sim)

varnel_sim_executable(varnel-sim sim/main.cpp)
target_link_libraries(varnel-sim PRIVATE varnel_scenario)
include(sim/chaos/chaos.cmake)

enable_testing()
add_subdirectory(tests)
add_subdirectory(bench)
