# The release: Varnel.asi, the player's README and the licence in one zip,
# the texts with Windows line ends.
set(VARNEL_RELEASE_ZIP ${CMAKE_CURRENT_BINARY_DIR}/Varnel-${VARNEL_VERSION}.zip)
set(VARNEL_RELEASE_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/release-texts)
configure_file(package/README.txt ${VARNEL_RELEASE_TEXTS}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${VARNEL_RELEASE_TEXTS}/LICENSE @ONLY NEWLINE_STYLE CRLF)
set(stage ${CMAKE_CURRENT_BINARY_DIR}/release)
add_custom_command(
    OUTPUT ${VARNEL_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:varnel_asi> ${stage}/Varnel.asi
    COMMAND ${CMAKE_COMMAND} -E copy ${VARNEL_RELEASE_TEXTS}/README.txt
            ${VARNEL_RELEASE_TEXTS}/LICENSE ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${VARNEL_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${VARNEL_RELEASE_ZIP}
            --format=zip Varnel.asi README.txt LICENSE
    DEPENDS varnel_asi ${VARNEL_RELEASE_TEXTS}/README.txt ${VARNEL_RELEASE_TEXTS}/LICENSE
    COMMENT "Packing Varnel-${VARNEL_VERSION}.zip")
add_custom_target(release ALL DEPENDS ${VARNEL_RELEASE_ZIP})

# What the zip holds, and the import table of the Varnel.asi in it.
add_test(NAME release_package
         COMMAND ${CMAKE_COMMAND} -DZIP=${VARNEL_RELEASE_ZIP} -DASI=$<TARGET_FILE:varnel_asi>
                 -DOBJDUMP=${VARNEL_OBJDUMP}
                 -DCHECK_IMPORTS=${CMAKE_CURRENT_SOURCE_DIR}/tests/check_imports.cmake
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wincheck/release
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/wincheck/check_release.cmake)
