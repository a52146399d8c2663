# Chaos sessions, and their checks against a plugin that misbehaves on request.
varnel_plugin_library(chaos_rogue_plugin ${VARNEL_CHAOS_ROGUE_PLUGIN_SOURCES})

varnel_sim_test(chaos_test ${VARNEL_CHAOS_TEST_SOURCES})
target_link_libraries(chaos_test PRIVATE varnel_chaos)
target_compile_definitions(chaos_test PRIVATE
    ROGUE_PLUGIN_PATH="$<TARGET_FILE:chaos_rogue_plugin>"
    CRASH_PLUGIN_PATH="$<TARGET_FILE:fault_crash_plugin>")
add_dependencies(chaos_test chaos_rogue_plugin fault_crash_plugin)

# The same seed, two processes: the plugin and the host load at other
# addresses, and the digest must not notice.
add_test(NAME chaos_seed_across_processes
         COMMAND ${CMAKE_COMMAND} -DCHAOS=$<TARGET_FILE:varnel-chaos> -DSEED=7 -DHOURS=0.03
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/chaos_seed_check.cmake)

# varnel-chaos's options and signals, through the command itself.
varnel_sim_test(chaos_options_test ${VARNEL_CHAOS_OPTIONS_TEST_SOURCES})
target_compile_definitions(chaos_options_test PRIVATE VARNEL_CHAOS_PATH="$<TARGET_FILE:varnel-chaos>")
add_dependencies(chaos_options_test varnel-chaos)
