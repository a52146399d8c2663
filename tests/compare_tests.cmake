# varnel-sim --compare: the drawing differences by name, and the report of a
# deliberately changed plugin.
varnel_sim_test(compare_test ${VARNEL_COMPARE_TEST_SOURCES})
target_link_libraries(compare_test PRIVATE varnel_compare varnel_scenario)

# The plugin with two deliberate changes for the report to name: the third
# row of a vertical menu drawn 2 px lower, and the paramedics key's log line
# worded otherwise. Made from the plugin's own sources, changed as they are
# copied, so src/ holds no test switch.
set(changed_dir ${CMAKE_CURRENT_BINARY_DIR}/changed_plugin)
set(changed_sources ${VARNEL_PLUGIN_SOURCES})
function(varnel_changed_source source from to)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/${source})
    file(READ ${PROJECT_SOURCE_DIR}/${source} text)
    string(REPLACE "${from}" "${to}" changed "${text}")
    if(changed STREQUAL text)
        message(FATAL_ERROR "${source} no longer has '${from}': update tests/compare_tests.cmake")
    endif()
    file(WRITE ${changed_dir}/${source} "${changed}")
    list(REMOVE_ITEM changed_sources ${PROJECT_SOURCE_DIR}/${source})
    list(APPEND changed_sources ${changed_dir}/${source})
    set(changed_sources ${changed_sources} PARENT_SCOPE)
endfunction()
varnel_changed_source(src/ui/menu.cpp "vertical_item, static_cast<float>(item_top(i))"
                      "vertical_item, static_cast<float>(item_top(i) + (i == 2 ? 2 : 0))")
varnel_changed_source(src/duty/keybinds.cpp "\"KEYBIND: KP0031\\n\"" "\"KEYBIND: KP0031 medics\\n\"")
varnel_plugin_library(changed_plugin ${changed_sources})

# The plugin with one menu row's text changed: the report of such a small
# change stays small however often the row is drawn.
set(changed_dir ${CMAKE_CURRENT_BINARY_DIR}/changed_text_plugin)
set(changed_sources ${VARNEL_PLUGIN_SOURCES})
varnel_changed_source(src/duty/catalogues.cpp "{\"Highway Patrol\"," "{\"Highway Patrol Unit\",")
varnel_plugin_library(changed_text_plugin ${changed_sources})

# The report names both changes; the same build compared with itself is
# identical; several scenario files each have their verdict; a changed row's
# text gives a small report; bad input is status 2. Headless Chromium opens the report and
# takes the screenshot docs/compare.md shows.
if(NOT VARNEL_SANITIZE)
    add_test(NAME compare.report
             COMMAND ${VARNEL_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/compare_report_test.py
                     --sim $<TARGET_FILE:varnel-sim> --plugin $<TARGET_FILE:varnel_plugin>
                     --changed $<TARGET_FILE:changed_plugin>
                     --changed-text $<TARGET_FILE:changed_text_plugin>
                     --work ${CMAKE_CURRENT_BINARY_DIR}/compare-report
                     --screenshot ${CMAKE_CURRENT_BINARY_DIR}/compare-report/compare.png
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(compare.report PROPERTIES TIMEOUT 180)
endif()
