# varnel_plugin_library(NAME SOURCES...): a library the simulator loads as it
# would load the plugin, for the plugin itself and for every test plugin.
#
# Linux: only DllMain is visible and the library's own references bind inside
# it (no GNU unique symbols either), so each load is a fresh, private copy.
# Windows: an .asi that imports the five script-host functions from
# ScriptHookV.dll, links its runtimes in and exports nothing.
function(varnel_plugin_library name)
    varnel_check_sources(${name} ${ARGN})
    add_library(${name} SHARED ${ARGN})
    # Release builds leave its optimisation as the build type sets it (see
    # the -O2 note in CMakeLists.txt).
    set_target_properties(${name} PROPERTIES VARNEL_PLUGIN_LIBRARY ON)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${VARNEL_GENERATED_DIR})
    if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".asi")
        add_dependencies(${name} scripthook_import)
        target_link_libraries(${name} PRIVATE ${SCRIPTHOOK_IMPORT_LIB})
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++
                            -Wl,--exclude-all-symbols)
    else()
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
        target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
        target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
    endif()
endfunction()
