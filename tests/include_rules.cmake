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
