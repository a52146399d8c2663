# The Windows build, one file per job: Varnel.asi, the release zip, the
# simulator on Win32, and the Wine check that runs the one in the other.
include(cmake/windows/library.cmake)
include(cmake/windows/release.cmake)

# A build of the release alone stops here: the reproducibility check makes one.
if(VARNEL_RELEASE_ONLY)
    return()
endif()
include(cmake/windows/reproducible.cmake)
include(cmake/windows/simulator.cmake)
include(cmake/windows/wine_check.cmake)
