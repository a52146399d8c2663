# Every #include holds to sim/include_rules.txt, and docs/architecture.md
# shows the same table.
find_program(VARNEL_RULES_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(check_includes ${VARNEL_RULES_PYTHON} ${PROJECT_SOURCE_DIR}/tools/check-includes
    --root ${PROJECT_SOURCE_DIR})
add_test(NAME include_rules COMMAND ${check_includes} --doc docs/architecture.md)

# A forbidden include is caught, with the rule it breaks: each fixture is
# checked as though it were the file named. The last is the same include
# where its rule allows it.
foreach(case
    "host_above_sim|sim/scenario/timeline.cpp|includes sim/host/host.h, which the rule for sim/scenario/ does not allow"
    "platform_reaches_up|sim/platform/files.cpp|includes sim/host/plugin_calls.h, which the rule for sim/platform/ does not allow"
    "system_outside_platform|sim/game/world.cpp|includes the system header <unistd.h>, which the rule for sim/game/ does not allow"
    "plugin_in_simulator|sim/sim.cpp|includes src/core/natives.h, which the rule for sim/sim.cpp does not allow"
    "world_past_view|sim/live/session.cpp|includes sim/game/world.h, which the rule for sim/live/ does not allow"
    "world_past_view|sim/scenario/runner.cpp|1 source checked, no broken rules")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 fixture)
    list(GET case 1 as)
    list(GET case 2 expected)
    string(REPLACE "/" "." as_name ${as})
    add_test(NAME include_rules.${fixture}.${as_name}
             COMMAND ${check_includes} --as ${as}
                     ${CMAKE_CURRENT_SOURCE_DIR}/include_rules/${fixture}.txt)
    string(REGEX REPLACE "([.<>])" "\\\\\\1" expected "${expected}")
    set_tests_properties(include_rules.${fixture}.${as_name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${expected}")
endforeach()

# What a header passes on is held to the rule of the file that includes it:
# the header (the first fixture, read as the path after it) brings in what the
# reader (the second, checked as the last path) may not include.
foreach(case
    "view_passes_on_world|sim/game/world_queries.h|reads_the_view|sim/live/session.cpp|includes sim/game/world_queries.h, which reaches sim/game/world.h, which the rule for sim/live/ does not allow"
    "sim_passes_on_plugin_calls|sim/sim.h|reads_the_session|sim/scenario/timeline.cpp|includes sim/sim.h, which reaches sim/host/plugin_calls.h, which the rule for sim/scenario/ does not allow"
    "sim_passes_on_plugin_calls|sim/sim.h|drives_the_session|sim/chaos/session.cpp|includes sim/driving.h, which reaches sim/host/plugin_calls.h through sim/sim.h, which the rule"
    "trace_passes_on_native_call|sim/host/trace.h|reads_the_trace|tests/trace_test.cpp|includes sim/host/trace.h, which reaches sim/game/native_call.h, which the rule for tests/ does not allow")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 header)
    list(GET case 1 header_as)
    list(GET case 2 reader)
    list(GET case 3 as)
    list(GET case 4 expected)
    string(REPLACE "/" "." as_name ${as})
    add_test(NAME include_rules.${header}.${reader}.${as_name}
             COMMAND ${check_includes}
                     --as ${header_as} ${CMAKE_CURRENT_SOURCE_DIR}/include_rules/${header}.txt
                     --as ${as} ${CMAKE_CURRENT_SOURCE_DIR}/include_rules/${reader}.txt)
    string(REGEX REPLACE "([.<>])" "\\\\\\1" expected "${expected}")
    set_tests_properties(include_rules.${header}.${reader}.${as_name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${expected}")
endforeach()
