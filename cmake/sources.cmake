# Every source list of every build: the plugin, the simulator layer by layer,
# the programs, the tests, the benchmarks and the fuzzers. Paths are relative
# to the project's root; a new file goes into the list of its layer or program.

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

# The simulator, one list per layer from the bottom up (see
# docs/architecture.md and sim/include_rules.txt). What differs between systems
# has a list per system: POSIX or WIN32.

# platform: the operating system and nothing else. Fibers switch without a
# system call where the processor has its own switch; ucontext serves
# everywhere else.
set(VARNEL_PLATFORM_SOURCES
    sim/platform/files.cpp
    sim/platform/game_watch.cpp
    sim/platform/growing_file.cpp
    sim/platform/stop_signals.cpp
)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_x86_64.cpp)
else()
    set(VARNEL_FIBER_SOURCE sim/platform/fiber_ucontext.cpp)
endif()
set(VARNEL_PLATFORM_POSIX_SOURCES
    ${VARNEL_FIBER_SOURCE}
    sim/platform/fault_report_posix.cpp
    sim/platform/file_lock_posix.cpp
    sim/platform/files_posix.cpp
    sim/platform/game_fork_posix.cpp
    sim/platform/game_process_posix.cpp
    sim/platform/input_file_posix.cpp
    sim/platform/library_posix.cpp
    sim/platform/svg_converter_posix.cpp
    sim/platform/wall_clock_posix.cpp
    sim/platform/write_signals_posix.cpp
)
set(VARNEL_PLATFORM_WIN32_SOURCES
    sim/platform/fault_report_win32.cpp
    sim/platform/fiber_win32.cpp
    sim/platform/game_process_win32.cpp
    sim/platform/file_lock_win32.cpp
    sim/platform/files_win32.cpp
    sim/platform/input_file_win32.cpp
    sim/platform/library_win32.cpp
    sim/platform/svg_converter_win32.cpp
    sim/platform/write_signals_win32.cpp
)

# game: the world and one file of natives per area.
set(VARNEL_GAME_SOURCES
    sim/game/world.cpp
    sim/game/world_queries.cpp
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
)

# host: the script host, its trace and the plugin loader. The seam, the
# plugin's imports forwarded to the host, goes into each program itself
# (POSIX) or into the stand-in ScriptHookV.dll (WIN32).
set(VARNEL_HOST_SOURCES
    sim/host/fault_context.cpp
    sim/host/host.cpp
    sim/host/trace.cpp
)
set(VARNEL_HOST_POSIX_SOURCES sim/host/plugin_loader_posix.cpp)
set(VARNEL_HOST_WIN32_SOURCES sim/host/plugin_loader_win32.cpp)
set(VARNEL_SEAM_POSIX_SOURCES sim/host/seam_posix.cpp)
set(VARNEL_SEAM_WIN32_SOURCES sim/host/seam_win32.cpp)

# Sim: one session, and playing it as a player does.
set(VARNEL_SIM_SOURCES
    sim/sim.cpp
    sim/driving.cpp
)

# picture: frames as SVG and PNG.
set(VARNEL_PICTURE_SOURCES
    sim/picture/frame_svg.cpp
    sim/picture/frame_png.cpp
)

# scenario: the parser and the runner behind varnel-sim and the tests.
set(VARNEL_SCENARIO_SOURCES
    sim/scenario/build_label.cpp
    sim/scenario/commands.cpp
    sim/scenario/condition_words.cpp
    sim/scenario/drawing_wire.cpp
    sim/scenario/conditions.cpp
    sim/scenario/key_names.cpp
    sim/scenario/output_names.cpp
    sim/scenario/parser.cpp
    sim/scenario/pictures.cpp
    sim/scenario/run_folder.cpp
    sim/scenario/run_output.cpp
    sim/scenario/run_watch.cpp
    sim/scenario/runner.cpp
    sim/scenario/runner_steps.cpp
    sim/scenario/screen_reading.cpp
    sim/scenario/words.cpp
)
# Each game in a process of its own where the system can fork; the Windows
# check plays in its own process.
set(VARNEL_SCENARIO_POSIX_SOURCES sim/scenario/game_run.cpp)
set(VARNEL_SCENARIO_WIN32_SOURCES sim/scenario/game_run_win32.cpp)

# chaos: seeded faults around the plugin, invariants checked per frame.
set(VARNEL_CHAOS_SOURCES
    sim/chaos/system_texts.cpp
    sim/chaos/violations.cpp
    sim/chaos/handle_check.cpp
    sim/chaos/plugin_state.cpp
    sim/chaos/made_tally.cpp
    sim/chaos/drawing_rules.cpp
    sim/chaos/log_order.cpp
    sim/chaos/monitor.cpp
    sim/chaos/faults.cpp
    sim/chaos/chaos_driver.cpp
    sim/chaos/session.cpp
    sim/chaos/session_process.cpp
    sim/chaos/report.cpp
    sim/chaos/options.cpp
)

# compare: varnel-sim --compare, two builds compared frame by frame.
set(VARNEL_COMPARE_SOURCES
    sim/compare/call_stream.cpp
    sim/compare/capture.cpp
    sim/compare/capture_process.cpp
    sim/compare/compare_main.cpp
    sim/compare/compare_runs.cpp
    sim/compare/drawing_diff.cpp
    sim/compare/frame_capture.cpp
    sim/compare/frame_changes.cpp
    sim/compare/frame_compare.cpp
    sim/compare/report.cpp
)

# live: varnel-sim --live (POSIX only); its page is compiled in as well.
set(VARNEL_LIVE_SOURCES
    sim/live/request.cpp
    sim/live/page_tables.cpp
    sim/live/server.cpp
    sim/live/connections.cpp
    sim/live/recording.cpp
    sim/live/page_view.cpp
    sim/live/text_sink.cpp
    sim/live/plugin_watch.cpp
    sim/live/live_input.cpp
    sim/live/live_publish.cpp
    sim/live/checkpoints.cpp
    sim/live/live_checkpoints.cpp
    sim/live/live_game.cpp
    sim/live/game_link.cpp
    sim/live/game_child.cpp
    sim/live/game_protocol.cpp
    sim/live/live_compare.cpp
    sim/live/live_trace.cpp
    sim/live/live_travel.cpp
    sim/live/travel.cpp
    sim/live/break_points.cpp
    sim/live/break_search.cpp
    sim/live/break_scans.cpp
    sim/live/session.cpp
    sim/live/live_main.cpp
)

# The programs on top of the layers.
set(VARNEL_SIM_COMMAND_SOURCES sim/main.cpp sim/main_help.cpp)
set(VARNEL_CHAOS_COMMAND_SOURCES sim/chaos/main.cpp)

# wincheck/: the stand-in ScriptHookV.dll (the seam, exported by this list)
# and the runner that tells which scripts a library registers.
set(VARNEL_STANDIN_SOURCES wincheck/ScriptHookV.def)
set(VARNEL_FIRST_LOOK_SOURCES wincheck/first_look.cpp)

# tests/: one list per test program or test plugin, named after it.
# Unit tests of single plugin sources, each with the sources it tests.
set(VARNEL_NATIVE_INVOKE_TEST_SOURCES tests/native_invoke_test.cpp)
set(VARNEL_NATIVE_SIGNATURE_TEST_SOURCES tests/native_signature_test.cpp)
set(VARNEL_GAME_DOCUMENTED_TEST_SOURCES tests/game_documented_test.cpp)
set(VARNEL_RANDOM_TEST_SOURCES tests/random_test.cpp src/core/random.cpp)
# The fiber tests, on the platform's own fibers and on the ucontext fallback.
set(VARNEL_FIBER_TEST_SOURCES tests/fiber_test.cpp ${VARNEL_FIBER_SOURCE})
set(VARNEL_FIBER_UCONTEXT_TEST_SOURCES tests/fiber_test.cpp sim/platform/fiber_ucontext.cpp)
set(VARNEL_EVENT_LOG_TEST_SOURCES tests/event_log_test.cpp src/core/event_log.cpp)
set(VARNEL_CALLOUT_TABLES_TEST_SOURCES tests/callout_tables_test.cpp
    src/callouts/vehicle_callout_tables.cpp)

# Test plugins. The callout harness is the plugin with a test control in
# place of its banner script; the UI plugin runs the plugin's screen code.
set(VARNEL_CATALOGUE_PLUGIN_SOURCES tests/catalogue_plugin.cpp)
set(VARNEL_CLOSING_LOG_PLUGIN_SOURCES tests/closing_log_plugin.cpp)
set(VARNEL_CHAOS_ROGUE_PLUGIN_SOURCES tests/chaos_rogue_plugin.cpp)
set(VARNEL_CALLOUT_HARNESS_PLUGIN_SOURCES tests/callout_harness_plugin.cpp
    ${VARNEL_PLUGIN_SOURCES})
list(REMOVE_ITEM VARNEL_CALLOUT_HARNESS_PLUGIN_SOURCES src/core/entry.cpp)
set(VARNEL_UI_PLUGIN_SOURCES
    tests/ui_plugin.cpp
    src/core/event_log.cpp
    src/core/plugin_state.cpp
    src/ui/keys.cpp
    src/ui/menu_line.cpp
    src/ui/menu.cpp
    src/ui/hud.cpp
)

# Tests that run a plugin in the simulator.
set(VARNEL_CORE_TEST_SOURCES tests/core_test.cpp)
set(VARNEL_DUTY_START_TEST_SOURCES tests/duty_start_test.cpp)
set(VARNEL_DUTY_OUTFIT_TEST_SOURCES tests/duty_outfit_test.cpp)
set(VARNEL_DUTY_KEYS_TEST_SOURCES tests/duty_keys_test.cpp)
set(VARNEL_DUTY_WATCH_TEST_SOURCES tests/duty_watch_test.cpp)
set(VARNEL_DUTY_SHIFT_TEST_SOURCES tests/duty_shift_test.cpp)
set(VARNEL_SCENARIO_TEST_SOURCES tests/scenario_test.cpp)
set(VARNEL_FACTS_TEST_SOURCES tests/facts_test.cpp)
set(VARNEL_SCENARIO_HOSTILE_TEST_SOURCES
    tests/scenario_hostile_test.cpp
    tests/scenario_hostile_folders_test.cpp
    tests/scenario_hostile_paths_test.cpp
    tests/scenario_hostile_writes_test.cpp
    tests/scenario_hostile_links_test.cpp
    tests/scenario_hostile_refusals_test.cpp
    tests/scenario_hostile_reads_test.cpp
    tests/scenario_hostile_live_test.cpp
)
set(VARNEL_CALLOUT_GENERATOR_TEST_SOURCES tests/callout_generator_test.cpp)
set(VARNEL_CALLOUT_SCENARIO_TEST_SOURCES tests/callout_scenario_test.cpp)
set(VARNEL_CALLOUT_SHIFT_TEST_SOURCES tests/callout_shift_test.cpp)
set(VARNEL_CHAOS_TEST_SOURCES tests/chaos_test.cpp)
set(VARNEL_CHAOS_OPTIONS_TEST_SOURCES tests/chaos_options_test.cpp)
set(VARNEL_PERF_CALLS_TEST_SOURCES tests/perf_calls_test.cpp)
set(VARNEL_PERF_ALLOC_TEST_SOURCES tests/perf_alloc_test.cpp)
set(VARNEL_UI_TEST_SOURCES tests/ui_menu_line_test.cpp tests/ui_menu_test.cpp tests/ui_hud_test.cpp)
set(VARNEL_PICTURE_TEST_SOURCES tests/picture_test.cpp)
set(VARNEL_LIVE_REQUEST_TEST_SOURCES tests/live_request_test.cpp tests/live_answers_test.cpp
    tests/live_recording_test.cpp)
set(VARNEL_LIVE_REQUEST_LIMITS_TEST_SOURCES tests/live_request_limits_test.cpp)
set(VARNEL_LIVE_MAP_TEST_SOURCES tests/live_map_test.cpp)
set(VARNEL_LIVE_SERVER_TEST_SOURCES tests/live_server_test.cpp)
set(VARNEL_LIVE_TRAVEL_TEST_SOURCES tests/live_travel_test.cpp)
set(VARNEL_LIVE_TRAVEL_STATE_TEST_SOURCES tests/live_travel_state_test.cpp)
set(VARNEL_LIVE_CHECKPOINTS_TEST_SOURCES tests/live_checkpoints_test.cpp)
set(VARNEL_LIVE_BREAK_SEARCH_TEST_SOURCES tests/live_break_search_test.cpp)
set(VARNEL_LIVE_WAITING_KEYS_TEST_SOURCES tests/live_waiting_keys_test.cpp)
set(VARNEL_LIVE_COMPARE_TEST_SOURCES tests/live_compare_test.cpp)
set(VARNEL_LIVE_BREAK_POINTS_TEST_SOURCES tests/live_break_points_test.cpp)
set(VARNEL_LIVE_GAME_TEST_SOURCES tests/live_game_test.cpp)
set(VARNEL_COMPARE_TEST_SOURCES tests/compare_test.cpp tests/compare_stream_test.cpp)
set(VARNEL_GAME_PROCESS_TEST_SOURCES tests/game_process_test.cpp)

# bench/: the plugin against a host that answers at once, the simulator's
# speed, varnel-sim's memory.
set(VARNEL_PLUGIN_BENCH_SOURCES bench/plugin_bench.cpp bench/instant_host.cpp)
set(VARNEL_SIM_BENCH_SOURCES bench/sim_bench.cpp)
set(VARNEL_SIM_MEMORY_BENCH_SOURCES bench/sim_memory_bench.cpp)
set(VARNEL_GAME_PROCESS_BENCH_SOURCES bench/game_process_bench.cpp)

# fuzz/: libFuzzer over whole sessions and over the scenario language.
set(VARNEL_FUZZ_SESSION_SOURCES fuzz/fuzz_session.cpp)
set(VARNEL_FUZZ_SCENARIO_SOURCES fuzz/fuzz_scenario.cpp)
set(VARNEL_FUZZ_REQUEST_SOURCES fuzz/fuzz_live_request.cpp sim/live/request.cpp
    sim/live/break_points.cpp)

# Every list above, VARNEL_<NAME>_SOURCES, made absolute.
get_directory_property(varnel_variables VARIABLES)
foreach(variable IN LISTS varnel_variables)
    if(variable MATCHES "^VARNEL_[A-Z0-9_]+_SOURCES$")
        list(TRANSFORM ${variable} PREPEND ${PROJECT_SOURCE_DIR}/)
    endif()
endforeach()

# varnel_check_sources(TARGET SOURCES...): the functions that make targets
# take their sources from the lists above (or from the build's own generated
# files), all absolute; a file named anywhere else stops the configure.
function(varnel_check_sources target)
    foreach(source IN LISTS ARGN)
        if(NOT IS_ABSOLUTE "${source}")
            message(FATAL_ERROR "${target}: ${source} is named outside cmake/sources.cmake; "
                                "put it into a list there")
        endif()
    endforeach()
endfunction()
