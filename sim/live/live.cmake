# varnel-sim --live: the session, its web server and its page (Linux only).
# Debian builds cpp-httplib as a library: its header declares, the library defines.
find_path(VARNEL_HTTPLIB_INCLUDE httplib.h REQUIRED)
find_library(VARNEL_HTTPLIB_LIBRARY cpp-httplib REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)

# The page goes into the program as one string: the server reads no files.
# Its scripts, one concern a file, go in as script elements in this order:
# the inputs first (their helpers are used by the rest), the start last.
set(VARNEL_LIVE_PAGE_SOURCE ${PROJECT_SOURCE_DIR}/sim/live/page.html)
set(VARNEL_LIVE_PAGE_SCRIPTS page_input.js page_view.js page_compare.js page_travel.js page_breaks.js
                              page_start.js)
list(TRANSFORM VARNEL_LIVE_PAGE_SCRIPTS PREPEND ${PROJECT_SOURCE_DIR}/sim/live/)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VARNEL_LIVE_PAGE_SOURCE} ${VARNEL_LIVE_PAGE_SCRIPTS})
file(READ ${VARNEL_LIVE_PAGE_SOURCE} VARNEL_LIVE_PAGE)
set(VARNEL_LIVE_PAGE_SCRIPT_TAGS "")
foreach(script IN LISTS VARNEL_LIVE_PAGE_SCRIPTS)
  file(READ ${script} text)
  string(APPEND VARNEL_LIVE_PAGE_SCRIPT_TAGS "<script>\n${text}</script>\n")
endforeach()
string(REPLACE "<!-- page scripts -->\n" "${VARNEL_LIVE_PAGE_SCRIPT_TAGS}" VARNEL_LIVE_PAGE
       "${VARNEL_LIVE_PAGE}")
configure_file(${PROJECT_SOURCE_DIR}/sim/live/page.cpp.in ${CMAKE_BINARY_DIR}/live_page.cpp @ONLY)

add_library(varnel_live STATIC ${VARNEL_LIVE_SOURCES} ${CMAKE_BINARY_DIR}/live_page.cpp)
target_include_directories(varnel_live SYSTEM PUBLIC ${VARNEL_HTTPLIB_INCLUDE})
target_link_libraries(varnel_live PUBLIC varnel_compare varnel_scenario ${VARNEL_HTTPLIB_LIBRARY}
                      nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(varnel_live PUBLIC VARNEL_LIVE=1)
