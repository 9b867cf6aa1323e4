# Cross-builds for one Debian architecture with Debian's cross compilers: the
# architecture (FACTOR_CROSS_ARCH, a Debian name such as armhf) gives the
# compiler's triplet and the multiarch directories through dpkg-architecture;
# the emulator that runs what the build makes (FACTOR_CROSS_EMULATOR, a
# qemu-user program and its options) is left empty where this machine runs
# the programs itself; FACTOR_CROSS_SYSROOT names an unpacked tree of the architecture's
# packages where multiarch could not install them.
#   cmake -S . -B build-armhf --toolchain cmake/debian-cross.cmake \
#     -DFACTOR_CROSS_ARCH=armhf -DFACTOR_CROSS_EMULATOR=qemu-arm
set(FACTOR_CROSS_ARCH "" CACHE STRING "the Debian architecture to build for")
set(FACTOR_CROSS_EMULATOR "" CACHE STRING "the emulator that runs its programs, if any")
set(FACTOR_CROSS_SYSROOT "" CACHE PATH "an unpacked tree of its libraries, if any")
# The compiler checks' own projects read this file again with these values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FACTOR_CROSS_ARCH FACTOR_CROSS_EMULATOR
     FACTOR_CROSS_SYSROOT)
if(NOT FACTOR_CROSS_ARCH)
  message(FATAL_ERROR "cmake/debian-cross.cmake needs -DFACTOR_CROSS_ARCH=<Debian architecture>")
endif()

# Reads dpkg-architecture's value `name` for the architecture into `out`.
function(factor_cross_value out name)
  execute_process(COMMAND dpkg-architecture -a ${FACTOR_CROSS_ARCH} -q${name}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(failed OR NOT value)
    message(FATAL_ERROR "dpkg-architecture does not know ${FACTOR_CROSS_ARCH}")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()
factor_cross_value(gnu_type DEB_HOST_GNU_TYPE)
factor_cross_value(multiarch DEB_HOST_MULTIARCH)
factor_cross_value(cpu DEB_HOST_GNU_CPU)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)

# Libraries, headers and CMake packages from the cross toolchain's tree, the
# unpacked tree if any, and the host's multiarch directories of the
# architecture (CMAKE_LIBRARY_ARCHITECTURE picks /usr/lib/<multiarch>);
# programs (pkg-config, dpkg) of the host.
set(root ${FACTOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type} ${root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the architecture's .pc files alone (libvterm, MPFR), not
# the host's; in an unpacked tree their paths are read below its root.
set(ENV{PKG_CONFIG_LIBDIR} ${root}/usr/lib/${multiarch}/pkgconfig:${root}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${root}")
# The programs' relocations are read-only once loaded (RELRO), as Debian
# links on every architecture: the linker does it unasked on some (x86-64,
# arm64), not on others (MIPS).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,relro")
if(root)
  # The cross compiler keeps its own C library; the unpacked libraries, their
  # architecture-specific headers (gmp.h) and the libraries they link come
  # from the tree.
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${root}/usr/include/${multiarch}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
         " -L${root}/usr/lib/${multiarch}"
         " -Wl,-rpath-link,${root}/usr/lib/${multiarch}:${root}/lib/${multiarch}")
endif()

# With an unpacked tree the emulator takes it as its prefix, which then also
# gives the C library the programs run with (that tree's, whole: its loader,
# its libc.so.6 and its iconv modules). With multiarch it takes no prefix: the
# architecture's loader is in /lib, and a prefix of the cross toolchain's
# tree would pair that tree's loader with multiarch's libc.so.6 (the loader
# looks in /lib/<multiarch> first): two builds of the C library that must not
# be mixed (a child process hangs after fork).
if(FACTOR_CROSS_EMULATOR)
  separate_arguments(emulator_words UNIX_COMMAND "${FACTOR_CROSS_EMULATOR}")
  list(POP_FRONT emulator_words emulator_name)
  find_program(FACTOR_CROSS_EMULATOR_PROGRAM ${emulator_name} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FACTOR_CROSS_EMULATOR_PROGRAM} ${emulator_words})
  if(root)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L ${root})
  endif()
endif()

# The Debian package is for the architecture. With multiarch, dpkg-shlibdeps
# finds the packages of the libraries the programs link in dpkg's database,
# so the dependencies come out as on a machine of that architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FACTOR_CROSS_ARCH})
