# Every source list, layer by layer, for every build. Paths are relative to
# the project's root; a new file goes into the list of its layer.

# The shipped plugin: the same in every build.
set(VARNEL_PLUGIN_SOURCES
    src/core/entry.cpp
    src/core/event_log.cpp
    src/core/plugin_state.cpp
    src/core/random.cpp
    src/ui/keys.cpp
    src/ui/menu_line.cpp
    src/ui/menu.cpp
    src/ui/hud.cpp
    src/duty/appearance.cpp
    src/duty/catalogues.cpp
    src/duty/duty_watch.cpp
    src/duty/go_on_duty.cpp
    src/duty/keybinds.cpp
    src/duty/models.cpp
    src/duty/service_requests.cpp
    src/duty/spawn.cpp
    src/callouts/callout_generator.cpp
    src/callouts/callout_types.cpp
    src/callouts/vehicle_callout.cpp
    src/callouts/vehicle_callout_tables.cpp
)

# The simulator's portable layers: the game model, the host, Sim, pictures.
set(VARNEL_SIM_SOURCES
    sim/game/world.cpp
    sim/game/model_names.cpp
    sim/game/native_table.cpp
    sim/game/game_signatures.cpp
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
    sim/game/log_file.cpp
    sim/host/host.cpp
    sim/host/trace.cpp
    sim/sim.cpp
    sim/picture/frame_svg.cpp
    sim/picture/frame_png.cpp
)

# Scenario files: the parser and the runner behind varnel-sim and the tests.
set(VARNEL_SCENARIO_SOURCES
    sim/scenario/build_label.cpp
    sim/scenario/conditions.cpp
    sim/scenario/key_names.cpp
    sim/scenario/output_names.cpp
    sim/scenario/parser.cpp
    sim/scenario/pictures.cpp
    sim/scenario/run_folder.cpp
    sim/scenario/run_output.cpp
    sim/scenario/run_watch.cpp
    sim/scenario/runner.cpp
    sim/scenario/screen_reading.cpp
    sim/scenario/words.cpp
)

# varnel-sim --compare: two builds compared frame by frame.
set(VARNEL_COMPARE_SOURCES
    sim/compare/capture.cpp
    sim/compare/compare_main.cpp
    sim/compare/compare_runs.cpp
    sim/compare/drawing_diff.cpp
    sim/compare/report.cpp
)

# The platform layer: what serves both, then one list per platform. Fibers
# switch without a system call where the processor has its own switch;
# ucontext serves everywhere else.
set(VARNEL_PLATFORM_SOURCES
    sim/platform/files.cpp
    sim/platform/stop_signals.cpp
)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_x86_64.cpp)
else()
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_ucontext.cpp)
endif()
set(VARNEL_PLATFORM_POSIX_SOURCES
    ${VARNEL_FIBER_SOURCE}
    sim/platform/file_lock_posix.cpp
    sim/platform/files_posix.cpp
    sim/platform/input_file_posix.cpp
    sim/platform/plugin_loader_posix.cpp
    sim/platform/seam_posix.cpp
    sim/platform/svg_converter_posix.cpp
    sim/platform/write_signals_posix.cpp
)
set(VARNEL_PLATFORM_WIN32_SOURCES
    sim/platform/fiber_win32.cpp
    sim/platform/file_lock_win32.cpp
    sim/platform/files_win32.cpp
    sim/platform/input_file_win32.cpp
    sim/platform/plugin_loader_win32.cpp
    sim/platform/svg_converter_win32.cpp
    sim/platform/write_signals_win32.cpp
)

foreach(list PLUGIN SIM SCENARIO PLATFORM PLATFORM_POSIX PLATFORM_WIN32)
    list(TRANSFORM VARNEL_${list}_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
endforeach()
