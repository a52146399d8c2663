# A plugin of tests built on the real screen interface: runs the menu, the
# status lines and the notifications a test sets up.
varnel_plugin_library(ui_plugin ui_plugin.cpp
    ${PROJECT_SOURCE_DIR}/src/core/event_log.cpp
    ${PROJECT_SOURCE_DIR}/src/core/plugin_state.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/keys.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/menu_line.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/menu.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/hud.cpp)
target_include_directories(ui_plugin PRIVATE ${PROJECT_SOURCE_DIR}/tests)

varnel_sim_test(ui_test ui_menu_line_test.cpp ui_menu_test.cpp ui_hud_test.cpp)
varnel_sim_test(picture_test picture_test.cpp)
target_link_libraries(picture_test PRIVATE varnel_picture)
foreach(test ui_test picture_test)
    target_compile_definitions(${test} PRIVATE UI_PLUGIN_PATH="$<TARGET_FILE:ui_plugin>")
    add_dependencies(${test} ui_plugin)
endforeach()
