# varnel-chaos: seeded chaos sessions from the command line.
varnel_sim_executable(varnel-chaos ${VARNEL_CHAOS_COMMAND_SOURCES})
target_link_libraries(varnel-chaos PRIVATE varnel_chaos)
