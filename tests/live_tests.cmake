# varnel-sim --live: its request handling, and the page in a real browser.
varnel_sim_test(live_request_test ${VARNEL_LIVE_REQUEST_TEST_SOURCES})
target_link_libraries(live_request_test PRIVATE varnel_live varnel_scenario)
# Travel: a recording replayed to any frame and cut there.
varnel_sim_test(live_travel_test ${VARNEL_LIVE_TRAVEL_TEST_SOURCES})
target_link_libraries(live_travel_test PRIVATE varnel_live varnel_scenario)
# Break points: --break-on and the page's inputs read, and the frames they stop.
varnel_sim_test(live_break_points_test ${VARNEL_LIVE_BREAK_POINTS_TEST_SOURCES})
target_link_libraries(live_break_points_test PRIVATE varnel_live varnel_scenario)
# Real loopback sockets: a taken port, idle connections.
varnel_sim_test(live_server_test ${VARNEL_LIVE_SERVER_TEST_SOURCES})
target_link_libraries(live_server_test PRIVATE varnel_live varnel_scenario)
# A rebuild compared live: the capture as it plays, the next differing frame.
varnel_sim_test(live_compare_test ${VARNEL_LIVE_COMPARE_TEST_SOURCES})
target_link_libraries(live_compare_test PRIVATE varnel_live varnel_compare)

# Headless Chromium plays a little, records, saves; the saved file replays in
# batch to the same log and trace. Every wait inside is bounded; so is the test.
# Debian's own Python: python3-selenium is installed for it. Once, in the plain
# build: it waits on real time, which the sanitizers' slowdown can push past its
# bounds, and under them it would check nothing the other tests miss.
if(NOT VARNEL_SANITIZE)
    find_program(VARNEL_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    add_test(NAME live.browser
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-browser
                     --screenshot ${CMAKE_CURRENT_BINARY_DIR}/live-browser/live.png
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser PROPERTIES TIMEOUT 180)
    # The mended faults: model names, refusals, rebuilds paused, half-written
    # and overwritten, idle connections, a taken port.
    add_test(NAME live.browser.faults
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_faults_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim> --plugin $<TARGET_FILE:varnel_plugin>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-faults
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser.faults PROPERTIES TIMEOUT 180)
    # The page as a modder meets it: hint, legend in view, arrows, targeting,
    # wanted level, 1:1 and fit, map labels.
    add_test(NAME live.browser.modders
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_modder_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-modders
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser.modders PROPERTIES TIMEOUT 180)
    # A rebuild compared live: changed_plugin (tests/compare_tests.cmake) swapped
    # in; both frames, the moved row named and outlined, the differing calls,
    # the steps to each differing frame.
    add_test(NAME live.browser.compare
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_compare_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim> --plugin $<TARGET_FILE:varnel_plugin>
                     --changed $<TARGET_FILE:changed_plugin>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-compare
                     --screenshot ${CMAKE_CURRENT_BINARY_DIR}/live-compare/live-compare.png
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser.compare PROPERTIES TIMEOUT 180)
    # Time travel: back by timeline, log, native call, scrubber and one frame;
    # a new branch, undo, the cut branch downloaded, the saved branch replayed.
    add_test(NAME live.browser.travel
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_travel_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-travel
                     --screenshot ${CMAKE_CURRENT_BINARY_DIR}/live-travel/live.png
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser.travel PROPERTIES TIMEOUT 180)
    # Break points of each kind, from --break-on and from the page, stop on
    # their frame; none stops a replay (a first file, Start over, a rebuild).
    add_test(NAME live.browser.breaks
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/live_breaks_browser_test.py
                     --sim $<TARGET_FILE:varnel-sim> --plugin $<TARGET_FILE:varnel_plugin>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/live-breaks
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(live.browser.breaks PROPERTIES TIMEOUT 240)
endif()
