# varnel_sim_layers(SYSTEM POSIX|WIN32 [SUFFIX s] [CHAOS] [COMPILE_OPTIONS ...]):
# the simulator's layers as static libraries, each linking only the layers
# below it: varnel_platform, varnel_game, varnel_host, varnel_sim,
# varnel_picture, varnel_scenario and, with CHAOS, varnel_chaos (each name
# ends in the suffix). The seam is varnel_seam, an object library every
# program links directly, since nothing in the layers calls into it. Every
# layer names its headers from sim/; sim/include_rules says which of them it
# may include, and the include_rules test holds it to that.
function(varnel_sim_layers)
    cmake_parse_arguments(PARSE_ARGV 0 arg "CHAOS" "SYSTEM;SUFFIX" "COMPILE_OPTIONS")
    set(s ${arg_SUFFIX})
    foreach(layer platform game host sim picture scenario chaos)
        string(TOUPPER ${layer} LAYER)
        if(layer STREQUAL "chaos" AND NOT arg_CHAOS)
            continue()
        endif()
        add_library(varnel_${layer}${s} STATIC ${VARNEL_${LAYER}_SOURCES}
                    ${VARNEL_${LAYER}_${arg_SYSTEM}_SOURCES})
        target_compile_options(varnel_${layer}${s} PRIVATE ${arg_COMPILE_OPTIONS})
    endforeach()
    target_include_directories(varnel_platform${s} PUBLIC ${PROJECT_SOURCE_DIR}/sim)
    target_link_libraries(varnel_platform${s} PUBLIC ${CMAKE_DL_LIBS})
    if(arg_SYSTEM STREQUAL "POSIX")
        # Fault reports symbolize backtraces with elfutils' libdw.
        target_link_libraries(varnel_platform${s} PUBLIC dw elf)
    endif()
    target_link_libraries(varnel_game${s} PUBLIC varnel_platform${s})
    # The plugin's facts take the version from the header the build writes.
    target_include_directories(varnel_game${s} PUBLIC ${VARNEL_GENERATED_DIR})
    target_link_libraries(varnel_host${s} PUBLIC varnel_game${s})
    target_link_libraries(varnel_sim${s} PUBLIC varnel_host${s})
    target_link_libraries(varnel_picture${s} PUBLIC varnel_game${s})
    target_link_libraries(varnel_scenario${s} PUBLIC varnel_sim${s} varnel_picture${s})
    if(arg_CHAOS)
        target_link_libraries(varnel_chaos${s} PUBLIC varnel_sim${s})
    endif()

    # Only the seam sees the plugin's own header, src/platform/host.h.
    add_library(varnel_seam${s} OBJECT ${VARNEL_SEAM_${arg_SYSTEM}_SOURCES})
    target_include_directories(varnel_seam${s} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(varnel_seam${s} PUBLIC varnel_host${s})
    target_compile_options(varnel_seam${s} PRIVATE ${arg_COMPILE_OPTIONS})
endfunction()
