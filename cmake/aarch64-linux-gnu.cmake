# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) against an
# arm64 sysroot of Debian's libraries (scripts/arm64_sysroot.sh makes build/arm64-sysroot; another
# one is given with -DRACER_ARM64_SYSROOT=DIR or $ARM64_SYSROOT). Test programs run under qemu.
#   cmake -S . -B build/arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(NOT RACER_ARM64_SYSROOT)
  if(DEFINED ENV{ARM64_SYSROOT})
    set(RACER_ARM64_SYSROOT $ENV{ARM64_SYSROOT})
  else()
    get_filename_component(RACER_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot ABSOLUTE)
  endif()
endif()
if(NOT EXISTS ${RACER_ARM64_SYSROOT}/usr/include)
  message(FATAL_ERROR "No arm64 sysroot at ${RACER_ARM64_SYSROOT}: run scripts/arm64_sysroot.sh")
endif()
# try_compile projects see the toolchain again; they need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RACER_ARM64_SYSROOT)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT ${RACER_ARM64_SYSROOT})

# Libraries, headers and packages from the sysroot only; programs (pkg-config, qemu) from the host.
set(CMAKE_FIND_ROOT_PATH ${RACER_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${RACER_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${RACER_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${RACER_ARM64_SYSROOT}/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# The sysroot's libraries find each other at link time (a library's own dependencies).
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
       " -Wl,-rpath-link,${RACER_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu"
       " -Wl,-rpath-link,${RACER_ARM64_SYSROOT}/lib/aarch64-linux-gnu")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT
       " -Wl,-rpath-link,${RACER_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu"
       " -Wl,-rpath-link,${RACER_ARM64_SYSROOT}/lib/aarch64-linux-gnu")

# ctest, and test discovery at build time, run the programs through qemu with the sysroot's loader
# and libraries.
find_program(RACER_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${RACER_QEMU_AARCH64} -L ${RACER_ARM64_SYSROOT})
