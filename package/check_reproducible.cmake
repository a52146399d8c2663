cmake_minimum_required(VERSION 3.25)
# Builds the release a second time, from a copy of the sources in another
# folder, without the compiler cache, and compares it byte for byte with the
# first build's: Varnel.asi, the zip and SHA256SUMS. Both are dated from the
# same commit.
#   SOURCE_DIR ASI RELEASE_DIR VERSION BUILD_TYPE GENERATOR WORK_DIR
file(REMOVE_RECURSE ${WORK_DIR})
set(copy ${WORK_DIR}/sources-elsewhere)
set(build ${WORK_DIR}/build-elsewhere)
file(MAKE_DIRECTORY ${copy})
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/LICENSE ${SOURCE_DIR}/cmake
          ${SOURCE_DIR}/src ${SOURCE_DIR}/package DESTINATION ${copy})

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(ENV{CCACHE_DISABLE} 1)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build} -G ${GENERATOR}
                        -DCMAKE_TOOLCHAIN_FILE=${copy}/cmake/mingw-w64-x86_64.cmake
                        -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DVARNEL_RELEASE_ONLY=ON
                        -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(status EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target release
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the second build failed:\n${out}")
endif()

set(different "")
foreach(file Varnel.asi Varnel-${VERSION}.zip SHA256SUMS)
    if(file STREQUAL "Varnel.asi")
        set(first ${ASI})
        set(second ${build}/Varnel.asi)
    else()
        set(first ${RELEASE_DIR}/${file})
        set(second ${build}/release/${file})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
                    RESULT_VARIABLE differs)
    if(differs)
        list(APPEND different ${file})
    endif()
endforeach()
if(different)
    message(FATAL_ERROR "the second build differs in ${different} (kept in ${build})")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "two builds, the same Varnel.asi, zip and SHA256SUMS")
