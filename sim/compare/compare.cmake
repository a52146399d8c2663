# varnel-sim --compare: two builds played and compared frame by frame, a
# layer above Sim beside scenario's runner, which it plays through.
add_library(varnel_compare STATIC ${VARNEL_COMPARE_SOURCES})
target_link_libraries(varnel_compare PUBLIC varnel_scenario)
target_compile_definitions(varnel_compare PUBLIC VARNEL_COMPARE=1)
