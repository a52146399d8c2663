# The plugin as a shared library for the simulator. Only DllMain is visible and
# its own references bind inside it, so each load is a fresh, private copy.
add_library(varnel_plugin SHARED ${VARNEL_PLUGIN_SOURCES})
target_include_directories(varnel_plugin PRIVATE src)
set_target_properties(varnel_plugin PROPERTIES OUTPUT_NAME varnel CXX_VISIBILITY_PRESET hidden)
target_compile_options(varnel_plugin PRIVATE -fno-gnu-unique)
target_link_options(varnel_plugin PRIVATE -Wl,-Bsymbolic)

# The simulated script host and game.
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
    sim/platform/fiber_ucontext.cpp
    sim/platform/plugin_loader_posix.cpp
    sim/platform/seam_posix.cpp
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
endfunction()

varnel_sim_executable(varnel-sim sim/main.cpp)
# Runs a key schedule and writes the trace; the Wine check runs its Windows build too.
varnel_sim_executable(varnel-keyrun wincheck/key_run.cpp)

enable_testing()
add_subdirectory(tests)
