# varnel-sim --live: its request handling, and the page in a real browser.
varnel_sim_test(live_request_test ${VARNEL_LIVE_REQUEST_TEST_SOURCES})
target_link_libraries(live_request_test PRIVATE varnel_live varnel_scenario)
# The bounds of every number an input takes, each also a seed of the request fuzzer.
varnel_sim_test(live_request_limits_test ${VARNEL_LIVE_REQUEST_LIMITS_TEST_SOURCES})
target_link_libraries(live_request_limits_test PRIVATE varnel_live varnel_scenario)
target_compile_definitions(live_request_limits_test PRIVATE VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The map's roles: every callout's vehicle and driver.
varnel_sim_test(live_map_test ${VARNEL_LIVE_MAP_TEST_SOURCES})
target_link_libraries(live_map_test PRIVATE varnel_live varnel_scenario)
# Travel: a recording replayed to any frame and cut there.
varnel_sim_test(live_travel_test ${VARNEL_LIVE_TRAVEL_TEST_SOURCES})
target_link_libraries(live_travel_test PRIVATE varnel_live varnel_scenario)
# A test that plays a whole session on the plugin itself.
function(varnel_live_session_test name sources)
    varnel_sim_test(${name} ${sources})
    target_link_libraries(${name} PRIVATE varnel_live varnel_scenario)
    target_compile_definitions(${name} PRIVATE VARNEL_PLUGIN_PATH="$<TARGET_FILE:varnel_plugin>")
    add_dependencies(${name} varnel_plugin)
endfunction()
# Travel in a whole session: a go-to shows what first play showed, fades included.
varnel_live_session_test(live_travel_state_test "${VARNEL_LIVE_TRAVEL_STATE_TEST_SOURCES}")
# Checkpoints: their spacing and thinning, and none outliving the session.
varnel_live_session_test(live_checkpoints_test "${VARNEL_LIVE_CHECKPOINTS_TEST_SOURCES}")
target_compile_definitions(live_checkpoints_test
                           PRIVATE VARNEL_SIM_PATH="$<TARGET_FILE:varnel-sim>"
                                   VARNEL_CRASH_PLUGIN="$<TARGET_FILE:fault_crash_plugin>"
                                   VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(live_checkpoints_test varnel-sim fault_crash_plugin)
# Back to the previous break point in a whole session.
varnel_live_session_test(live_break_search_test "${VARNEL_LIVE_BREAK_SEARCH_TEST_SOURCES}")
# Keys sent while the first file or a go-to replays: taps the game sees.
varnel_live_session_test(live_waiting_keys_test "${VARNEL_LIVE_WAITING_KEYS_TEST_SOURCES}")
# Break points: --break-on and the page's inputs read, and the frames they stop.
varnel_sim_test(live_break_points_test ${VARNEL_LIVE_BREAK_POINTS_TEST_SOURCES})
target_link_libraries(live_break_points_test PRIVATE varnel_live varnel_scenario)
# The parent and its game process: the records of their protocol.
varnel_sim_test(live_game_test ${VARNEL_LIVE_GAME_TEST_SOURCES})
target_link_libraries(live_game_test PRIVATE varnel_live varnel_scenario)
# Real loopback sockets: a taken port, idle connections.
varnel_sim_test(live_server_test ${VARNEL_LIVE_SERVER_TEST_SOURCES})
target_link_libraries(live_server_test PRIVATE varnel_live varnel_scenario)
# A rebuild compared live: the capture as it plays, the next differing frame.
varnel_sim_test(live_compare_test ${VARNEL_LIVE_COMPARE_TEST_SOURCES})
target_link_libraries(live_compare_test PRIVATE varnel_live varnel_compare)

# The page in headless Chromium, one script a row (each says in its opening
# lines what it plays; tests/live_page.py is what they share): name, script,
# time limit in seconds. Every wait inside is bounded; so is each test. Each is
# given the same options, and uses those it needs: --plugin for those that
# rewrite a copy of it as a rebuild would, --changed (changed_plugin,
# tests/compare_tests.cmake) for the rebuild compared, --screenshot for those
# whose picture docs/live.md shows. Debian's own Python: python3-selenium is
# installed for it. Once, in the plain build: the tests wait on real time,
# which the sanitizers' slowdown can push past their bounds, and under them
# they would check nothing the other tests miss.
if(NOT VARNEL_SANITIZE)
    find_program(VARNEL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    foreach(case
        "live.browser|live_browser_test.py|180"
        "live.browser.faults|live_faults_browser_test.py|180"
        "live.browser.modders|live_modder_browser_test.py|180"
        "live.browser.compare|live_compare_browser_test.py|180"
        "live.browser.travel|live_travel_browser_test.py|180"
        "live.browser.breaks|live_breaks_browser_test.py|240"
        "live.browser.break_search|live_break_search_browser_test.py|120"
        "live.browser.plugin_faults|live_plugin_faults_browser_test.py|180"
        "live.browser.usability|live_usability_browser_test.py|180"
        "live.browser.tables|live_tables_browser_test.py|120")
        string(REPLACE "|" ";" case "${case}")
        list(GET case 0 name)
        list(GET case 1 script)
        list(GET case 2 seconds)
        set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
        add_test(NAME ${name}
                 COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/${script}
                         --sim $<TARGET_FILE:varnel-sim> --plugin $<TARGET_FILE:varnel_plugin>
                         --changed $<TARGET_FILE:changed_plugin>
                         --work ${work} --screenshot ${work}/page.png
                 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
        set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
    endforeach()
endif()
