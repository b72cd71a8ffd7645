# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GM_MINGW_PREFIX}-windres)
set(CMAKE_AR ${GM_MINGW_PREFIX}-gcc-ar-posix)
set(CMAKE_RANLIB ${GM_MINGW_PREFIX}-gcc-ranlib-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${GM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links the C and C++ runtimes statically, so a DLL or test needs nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows executables built here run under Wine (ctest uses this for every test).
get_filename_component(_gm_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_gm_root}/scripts/wine-run")
