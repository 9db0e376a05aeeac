# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread model).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Libraries are looked up only in the mingw-w64 sysroot and in the prefix that
# scripts/windows-deps.sh fills (TARVO_WIN_DEPS, default build-win/deps).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tarvo_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tarvo_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tarvo_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_tarvo_triple}-windres)
set(CMAKE_AR ${_tarvo_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_tarvo_triple}-ranlib CACHE FILEPATH "")

if(NOT TARVO_WIN_DEPS)
  if(DEFINED ENV{TARVO_WIN_DEPS})
    set(TARVO_WIN_DEPS "$ENV{TARVO_WIN_DEPS}")
  else()
    get_filename_component(TARVO_WIN_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-win/deps" ABSOLUTE)
  endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVO_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH "${TARVO_WIN_DEPS}" /usr/${_tarvo_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first: the program is one self-contained .exe.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib .dll.a)

# pkg-config must see the Windows .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${TARVO_WIN_DEPS}/lib/pkgconfig:${TARVO_WIN_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs run under Wine when it is there.
find_program(TARVO_WINE NAMES wine wine64)
if(TARVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TARVO_WINE}")
endif()
