# The Windows build, one file per job: Varnel.asi, the simulator on Win32, the
# Wine check that runs the one against the other, and the release zip.
include(cmake/windows/library.cmake)
include(cmake/windows/simulator.cmake)
include(cmake/windows/wine_check.cmake)
include(cmake/windows/release.cmake)
