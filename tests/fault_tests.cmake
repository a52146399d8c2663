# Faulty builds, as a modder's slip makes them: the plugin with its spotlight
# key (F9) changed to write through a null pointer, to spin without yielding,
# or to throw. Made from the plugin's own sources, changed as they are copied,
# so src/ holds no test switch.
set(fault_spotlight "void toggle_spotlight() { state.spotlight_on = !state.spotlight_on; }")
function(varnel_faulty_plugin name replacement)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/src/duty/keybinds.cpp)
    file(READ ${PROJECT_SOURCE_DIR}/src/duty/keybinds.cpp text)
    string(REPLACE "${fault_spotlight}" "${replacement}" changed "${text}")
    if(changed STREQUAL text)
        message(FATAL_ERROR "src/duty/keybinds.cpp no longer has '${fault_spotlight}': "
                            "update tests/fault_tests.cmake")
    endif()
    file(WRITE ${dir}/src/duty/keybinds.cpp "${changed}")
    set(sources ${VARNEL_PLUGIN_SOURCES})
    list(REMOVE_ITEM sources src/duty/keybinds.cpp ${PROJECT_SOURCE_DIR}/src/duty/keybinds.cpp)
    varnel_plugin_library(${name} ${sources} ${dir}/src/duty/keybinds.cpp)
endfunction()
# The pointer itself is volatile, so the compiler cannot see the write as a
# null one and put a trap in its place: the build really writes to address 0.
varnel_faulty_plugin(fault_crash_plugin
    "void toggle_spotlight() { volatile int* volatile target = nullptr; *target = 1; }")
varnel_faulty_plugin(fault_hang_plugin
    "void toggle_spotlight() { volatile unsigned spin = 0; for (;;) { spin = spin + 1; } }")
varnel_faulty_plugin(fault_throw_plugin
    "void toggle_spotlight() { throw std::runtime_error(\"spotlight wiring\"); }")
target_compile_options(fault_throw_plugin PRIVATE -include stdexcept)

# Two builds of a stand-in plugin that write their last log line as they are
# unloaded, after their last frame, in words of their own.
foreach(build old new)
    varnel_plugin_library(closing_log_${build}_plugin ${VARNEL_CLOSING_LOG_PLUGIN_SOURCES})
    target_compile_definitions(closing_log_${build}_plugin
                               PRIVATE VARNEL_CLOSING_LINE="closing, the ${build} build")
endforeach()

varnel_sim_test(game_process_test ${VARNEL_GAME_PROCESS_TEST_SOURCES})
target_link_libraries(game_process_test PRIVATE varnel_scenario)
target_compile_definitions(
    game_process_test PRIVATE VARNEL_SIM_PATH="$<TARGET_FILE:varnel-sim>"
    VARNEL_FAULT_SCENARIO="${CMAKE_CURRENT_SOURCE_DIR}/faults/spotlight.scn"
    VARNEL_CRASH_PLUGIN="$<TARGET_FILE:fault_crash_plugin>"
    VARNEL_HANG_PLUGIN="$<TARGET_FILE:fault_hang_plugin>"
    VARNEL_THROW_PLUGIN="$<TARGET_FILE:fault_throw_plugin>"
    VARNEL_PLUGIN_LIB="$<TARGET_FILE:varnel_plugin>"
    VARNEL_CLOSING_OLD_PLUGIN="$<TARGET_FILE:closing_log_old_plugin>"
    VARNEL_CLOSING_NEW_PLUGIN="$<TARGET_FILE:closing_log_new_plugin>")
add_dependencies(game_process_test varnel-sim fault_crash_plugin fault_hang_plugin
                 fault_throw_plugin closing_log_old_plugin closing_log_new_plugin)
