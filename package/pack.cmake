cmake_minimum_required(VERSION 3.25)
# Packs the release into OUT_DIR: Varnel-VERSION.zip, which a player unpacks
# into the game's main folder (Varnel.asi at its root, every other file named
# Varnel-*), the unstripped library for crash reports beside it, and
# SHA256SUMS of both. The same inputs give the same bytes: every file carries
# the commit's time (SOURCE_DATE_EPOCH when set, else the commit of
# SOURCE_DIR), fixed permissions, in a fixed order, without extra fields.
#   ASI ASI_DEBUG TEXTS_DIR OUT_DIR VERSION SOURCE_DIR ZIP
set(texts Varnel-README.txt Varnel-LICENSE.txt)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch RESULT_VARIABLE status ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        # Outside a git checkout: the zip's earliest date, still the same everywhere.
        message(WARNING "no commit to date the release from: dated 1980-01-01; "
                        "set SOURCE_DATE_EPOCH to date it")
        set(epoch 315532800)
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH '${epoch}' is not a number of seconds")
endif()

set(stage ${OUT_DIR}/stage)
set(zip ${OUT_DIR}/Varnel-${VERSION}.zip)
set(debug Varnel-${VERSION}.asi.debug)
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${ASI} ${stage}/Varnel.asi)
foreach(text IN LISTS texts)
    file(COPY_FILE ${TEXTS_DIR}/${text} ${stage}/${text})
endforeach()
file(COPY_FILE ${ASI_DEBUG} ${OUT_DIR}/${debug})
foreach(file ${stage}/Varnel.asi ${OUT_DIR}/${debug})
    file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
foreach(text IN LISTS texts)
    file(CHMOD ${stage}/${text} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# zip keeps local times: in UTC they are the same on every machine.
execute_process(COMMAND touch -d @${epoch} Varnel.asi ${texts} ${OUT_DIR}/${debug}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                        ${ZIP} -X -q ${zip} Varnel.asi ${texts}
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage})

set(sums "")
foreach(file Varnel-${VERSION}.zip ${debug})
    file(SHA256 ${OUT_DIR}/${file} hash)
    string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${OUT_DIR}/SHA256SUMS "${sums}")
message(STATUS "packed ${zip} (SOURCE_DATE_EPOCH ${epoch})")
