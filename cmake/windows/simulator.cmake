# The simulator on Win32, for the Wine check: a stand-in ScriptHookV.dll of
# our own and runners that load a real .asi, run its scripts as Win32 fibers
# and answer natives from the simulator's game model. Every binary links its
# runtimes in, so Wine needs nothing beyond its own system libraries.
varnel_sim_layers(SYSTEM WIN32)
# Found by LoadLibrary in the runner's own folder, next to ScriptHookV.dll.
target_compile_definitions(varnel_sim PRIVATE VARNEL_PLUGIN_PATH="Varnel.asi")

add_library(scripthook_standin SHARED ${VARNEL_STANDIN_SOURCES})
target_link_libraries(scripthook_standin PRIVATE varnel_seam)
set_target_properties(scripthook_standin PROPERTIES OUTPUT_NAME ScriptHookV PREFIX "")
target_link_options(scripthook_standin PRIVATE -static -static-libgcc -static-libstdc++)

# The catalogue plugin of the Linux tests as a Windows library too: it calls
# every native, reads the clock and the keys, and can make the host fail.
varnel_plugin_library(catalogue_asi ${VARNEL_CATALOGUE_PLUGIN_SOURCES})
set_target_properties(catalogue_asi PROPERTIES OUTPUT_NAME catalogue)

# The runners, next to Varnel.asi and ScriptHookV.dll: varnel-sim runs
# scenario files as on Linux; varnel-firstlook tells which scripts were registered.
function(varnel_win32_runner name)
    varnel_check_sources(${name} ${ARGN})
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE varnel_scenario)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    add_dependencies(${name} varnel_asi catalogue_asi scripthook_standin)
endfunction()
varnel_win32_runner(varnel-sim ${VARNEL_SIM_COMMAND_SOURCES})
varnel_win32_runner(varnel-firstlook ${VARNEL_FIRST_LOOK_SOURCES})
