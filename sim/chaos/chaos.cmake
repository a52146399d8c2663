# varnel-chaos: seeded chaos sessions from the command line.
varnel_sim_executable(varnel-chaos ${PROJECT_SOURCE_DIR}/sim/chaos/main.cpp)
target_link_libraries(varnel-chaos PRIVATE varnel_chaos)

# The fuzz target needs clang's libFuzzer: the fuzz preset turns it on.
option(VARNEL_FUZZ "Build the libFuzzer target over whole plugin sessions (clang)" OFF)
if(VARNEL_FUZZ)
    include(${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake)
endif()
