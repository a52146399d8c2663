# Chaos sessions, and their checks against a plugin that misbehaves on request.
add_library(chaos_rogue_plugin SHARED chaos_rogue_plugin.cpp)
target_include_directories(chaos_rogue_plugin PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(chaos_rogue_plugin PROPERTIES CXX_VISIBILITY_PRESET hidden)

varnel_sim_test(chaos_test chaos_test.cpp)
target_link_libraries(chaos_test PRIVATE varnel_chaos)
target_compile_definitions(chaos_test PRIVATE
    ROGUE_PLUGIN_PATH="$<TARGET_FILE:chaos_rogue_plugin>")
add_dependencies(chaos_test chaos_rogue_plugin)
