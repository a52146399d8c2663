# The release, in release/: Varnel-VERSION.zip with the stripped Varnel.asi the
# Wine tests run, the player's readme and the licence (Windows line ends,
# named Varnel-* so unpacking into the game folder overwrites no other mod's
# files); beside it the unstripped library and SHA256SUMS.
find_program(VARNEL_ZIP zip REQUIRED)
find_program(VARNEL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
find_program(VARNEL_NM NAMES x86_64-w64-mingw32-nm REQUIRED)

set(VARNEL_RELEASE_DIR ${CMAKE_CURRENT_BINARY_DIR}/release)
set(VARNEL_RELEASE_ZIP ${VARNEL_RELEASE_DIR}/Varnel-${VARNEL_VERSION}.zip)
set(release_texts ${CMAKE_CURRENT_BINARY_DIR}/release-texts)
configure_file(package/README.txt ${release_texts}/Varnel-README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${release_texts}/Varnel-LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
# Packed on every build: the zip's dates follow the commit, which no file
# dependency tracks.
add_custom_target(release ALL
    COMMAND ${CMAKE_COMMAND} -DASI=${VARNEL_ASI} -DASI_DEBUG=${VARNEL_ASI_DEBUG}
            -DTEXTS_DIR=${release_texts} -DOUT_DIR=${VARNEL_RELEASE_DIR}
            -DVERSION=${VARNEL_VERSION} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DZIP=${VARNEL_ZIP}
            -P ${PROJECT_SOURCE_DIR}/package/pack.cmake
    BYPRODUCTS ${VARNEL_RELEASE_ZIP} ${VARNEL_RELEASE_DIR}/SHA256SUMS
    DEPENDS varnel_asi
    COMMENT "Packing Varnel-${VARNEL_VERSION}.zip")

enable_testing()
# Varnel.asi imports only what it should: the five script-host functions and
# system libraries.
add_test(NAME asi_import_table
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VARNEL_OBJDUMP} -DASI=${VARNEL_ASI}
                 -P ${PROJECT_SOURCE_DIR}/tests/check_imports.cmake)
# The release as a player gets it: the zip's layout and texts, the library in
# it stripped, versioned, free of build paths, the one tested; the sums.
add_test(NAME release_package
         COMMAND ${CMAKE_COMMAND} -DRELEASE_DIR=${VARNEL_RELEASE_DIR} -DVERSION=${VARNEL_VERSION}
                 -DASI=${VARNEL_ASI} -DOBJDUMP=${VARNEL_OBJDUMP} -DNM=${VARNEL_NM}
                 -DWINDRES=${VARNEL_WINDRES}
                 -DCHECK_IMPORTS=${PROJECT_SOURCE_DIR}/tests/check_imports.cmake
                 "-DBUILD_PATHS=${PROJECT_SOURCE_DIR}|${PROJECT_BINARY_DIR}"
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/release-check
                 -P ${PROJECT_SOURCE_DIR}/package/check_release.cmake)
