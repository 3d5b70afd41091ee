# Cross build for 32-bit Windows on x86 with Debian's mingw-w64 (posix threading: the drivers
# and the plug-in use std::thread and std::mutex, which the win32 threading variant of g++ 12
# does not provide).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZEREDIRA_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
