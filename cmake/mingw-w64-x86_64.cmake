# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so that std::thread and
# std::mutex exist). The libraries come from the prefix that scripts/windows-deps fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLEXARO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLEXARO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLEXARO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLEXARO_MINGW_TRIPLE}-windres)

if(NOT PLEXARO_WINDOWS_PREFIX)
  get_filename_component(PLEXARO_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/windows-prefix" ABSOLUTE)
endif()
# try_compile projects see only the cache, so hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLEXARO_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${PLEXARO_WINDOWS_PREFIX} /usr/${PLEXARO_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH ${PLEXARO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime and winpthread go into every executable and DLL, so that a technician's PC
# needs no MinGW DLL beside the program.
set(PLEXARO_STATIC_RUNTIME
    "-static-libgcc -static-libstdc++ -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${PLEXARO_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${PLEXARO_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${PLEXARO_STATIC_RUNTIME}")

# zlib as scripts/windows-deps builds it into the prefix, linked in rather than shipped as a DLL.
set(ZLIB_USE_STATIC_LIBS ON)

# Tests and the cmake -P helpers run the cross-built programs through Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
endif()
