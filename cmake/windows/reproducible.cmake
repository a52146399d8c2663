# Two builds give the same bytes: a second build of the release alone, from
# a copy of the sources in another folder, compiled afresh (no compiler
# cache), must give the same Varnel.asi, zip and SHA256SUMS as this one.
add_test(NAME release_reproducible
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DASI=${VARNEL_ASI}
                 -DRELEASE_DIR=${VARNEL_RELEASE_DIR} -DVERSION=${VARNEL_VERSION}
                 -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DGENERATOR=${CMAKE_GENERATOR}
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/second-release
                 -P ${PROJECT_SOURCE_DIR}/package/check_reproducible.cmake)
set_tests_properties(release_reproducible PROPERTIES TIMEOUT 1800)
