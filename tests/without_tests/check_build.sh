#!/bin/sh
# Configures and builds the project with BUILD_TESTING=OFF in a scratch
# folder, as a packager or a user who only wants the programs would, with
# GoogleTest and pkg-config (so libvterm) hidden from CMake: configuring must
# not need them, nothing built may name GoogleTest, and the programs, their
# manual pages, `cmake --install` and `cpack` must all work.
#   check_build.sh CMAKE CPACK SOURCE_DIR SCRATCH_DIR CXX_COMPILER JOBS
set -eu
cmake=$1 cpack=$2 source=$3 scratch=$4 cxx=$5 jobs=$6

fail() {
  echo "without tests: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
# A REQUIRED find_package of a hidden package is a configure error, so any
# GoogleTest need left in the tree fails here; FACTOR_REQUIRE_E2E=ON, as
# `make test` passes it, asks for nothing when the tests are off.
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DFACTOR_REQUIRE_E2E=ON \
  >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "configuring failed"; }
"$cmake" --build "$build" -j "$jobs" >"$scratch/build.log" 2>&1 ||
  { tail -n 40 "$scratch/build.log" >&2; fail "building failed"; }

# Nothing was compiled or linked against GoogleTest, and no test is known.
grep -ril -e gtest -e googletest "$build" --include='*.make' --include='link.txt' \
  --include='*.cmake' >"$scratch/gtest-users" || true
[ ! -s "$scratch/gtest-users" ] || fail "these build files name GoogleTest: $(cat "$scratch/gtest-users")"
[ ! -e "$build/CTestTestfile.cmake" ] || fail "the build has tests: $build/CTestTestfile.cmake"

# The programs and their pages install, and a program answers from there.
"$cmake" --install "$build" --prefix "$scratch/stage" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
for program in factor1 factor2 factor3 factor4; do
  [ -x "$scratch/stage/bin/$program" ] || fail "bin/$program is not installed"
  [ -f "$scratch/stage/share/man/man1/$program.1.gz" ] ||
    [ -f "$scratch/stage/share/man/man1/$program.1" ] || fail "the page of $program is not installed"
  "$scratch/stage/bin/$program" --version | grep -q "^$program " ||
    fail "the installed $program does not give its version"
done

# cpack makes the package (running this scratch build's own preinstall step).
(cd "$build" && "$cpack" -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
set -- "$scratch"/out/*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
echo "without tests: configured, built, installed and packed without GoogleTest: $1"
