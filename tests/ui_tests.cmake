# A plugin of tests built on the real screen interface: runs the menu, the
# status lines and the notifications a test sets up.
varnel_plugin_library(ui_plugin ${VARNEL_UI_PLUGIN_SOURCES})
target_include_directories(ui_plugin PRIVATE ${PROJECT_SOURCE_DIR}/tests)

varnel_sim_test(ui_test ${VARNEL_UI_TEST_SOURCES})
varnel_sim_test(picture_test ${VARNEL_PICTURE_TEST_SOURCES})
target_link_libraries(picture_test PRIVATE varnel_picture)
foreach(test ui_test picture_test)
    target_compile_definitions(${test} PRIVATE UI_PLUGIN_PATH="$<TARGET_FILE:ui_plugin>")
    add_dependencies(${test} ui_plugin)
endforeach()
