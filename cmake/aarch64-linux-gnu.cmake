# Cross-builds for 64-bit Arm Linux with Debian's aarch64-linux-gnu compilers
# and runs what it builds (tests, test discovery, the programs under test)
# through the qemu-aarch64 user-mode emulator. The arm64 libraries come from
# Debian multiarch (/usr/lib/aarch64-linux-gnu).
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(FACTOR_ARM64_SYSROOT /usr/aarch64-linux-gnu)
# The emulator takes no -L prefix: multiarch's arm64 C library (which the
# arm64 GoogleTest, libvterm and MPFR bring) puts its dynamic loader in /lib,
# and a prefix of the cross toolchain's tree would pair that tree's loader
# with multiarch's libc.so.6 (the loader looks in /lib/aarch64-linux-gnu
# first): two builds of the C library that must not be mixed (a child process
# hangs after fork).
find_program(FACTOR_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FACTOR_QEMU_AARCH64})

# Libraries, headers and CMake packages from the cross toolchain's tree and
# from the host's multiarch arm64 directories (CMAKE_LIBRARY_ARCHITECTURE picks
# /usr/lib/aarch64-linux-gnu); programs (pkg-config, dpkg) of the host.
set(CMAKE_FIND_ROOT_PATH ${FACTOR_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the arm64 .pc files alone (libvterm, MPFR), not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The Debian package is for arm64. dpkg-shlibdeps finds the packages of the
# arm64 libraries the programs link in dpkg's database, as multiarch installed
# them, so the dependencies come out as on an arm64 machine.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
