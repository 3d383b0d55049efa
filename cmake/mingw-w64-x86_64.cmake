# Cross build for 64-bit Windows with MinGW-w64 on Debian, against the static
# sysroot that scripts/build-windows-sysroot.sh makes:
#
#   prefix=$(scripts/build-windows-sysroot.sh)
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DGRABIX_MINGW_PREFIX="$prefix"
#
# GRABIX_MINGW_PREFIX may also come from the environment; without either, the
# prefix the sysroot script would use is taken. Then
# find_package(wxWidgets 3.2 REQUIRED COMPONENTS html core base) finds the
# static MSW build through the sysroot's wx-config.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRABIX_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: the win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${GRABIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRABIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GRABIX_MINGW_TRIPLE}-windres)

if(NOT GRABIX_MINGW_PREFIX AND DEFINED ENV{GRABIX_MINGW_PREFIX})
  set(GRABIX_MINGW_PREFIX "$ENV{GRABIX_MINGW_PREFIX}")
endif()
if(NOT GRABIX_MINGW_PREFIX)
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-sysroot.sh" --print-prefix
    OUTPUT_VARIABLE GRABIX_MINGW_PREFIX
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _grabix_print_rc)
  if(NOT _grabix_print_rc EQUAL 0)
    message(FATAL_ERROR "Set GRABIX_MINGW_PREFIX to the sysroot prefix")
  endif()
endif()
set(GRABIX_MINGW_PREFIX "${GRABIX_MINGW_PREFIX}" CACHE PATH
  "Static MinGW-w64 sysroot made by scripts/build-windows-sysroot.sh")
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRABIX_MINGW_PREFIX)

# A prefix without the stamp is half built or was never built: failing here
# beats a confusing error from find_package later.
if(NOT EXISTS "${GRABIX_MINGW_PREFIX}/.sysroot-complete")
  message(FATAL_ERROR
    "No finished sysroot at ${GRABIX_MINGW_PREFIX}: run scripts/build-windows-sysroot.sh as root")
endif()

set(CMAKE_FIND_ROOT_PATH "${GRABIX_MINGW_PREFIX}" /usr/${GRABIX_MINGW_TRIPLE})
# Programs a project looks for (msgfmt, zip, ...) run on this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindwxWidgets cross-compiles the unix way, through wx-config; this is the
# one that describes the static MSW libraries.
set(wxWidgets_CONFIG_EXECUTABLE "${GRABIX_MINGW_PREFIX}/bin/wx-config" CACHE FILEPATH
  "wx-config of the MinGW sysroot")

# pkg-config must answer for the sysroot, not for the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${GRABIX_MINGW_PREFIX}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# One self-contained .exe: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
