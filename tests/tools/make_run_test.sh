#!/bin/sh
# `make run` as a user types it, into a build folder of the test's own: it
# builds the one program it starts and nothing of the tests, shows a line per
# file built and keeps the build's output in its log, starts the program (the
# same bytes and status as this build's own program on the same input), and a
# second run builds nothing; a program that does not exist is named, and a
# build that fails is shown.
#   make_run_test.sh MAKE SOURCE_DIR SCRATCH_DIR BIN_DIR JOBS
set -eu
make=$1 source=$2 scratch=$3 bin=$4 jobs=$5

fail() {
  echo "make run: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build-run
# `make run` on a redirected number with no controlling terminal (setsid), so
# the program takes its final key from standard input too.
make_run() {
  status=0
  printf '12\n' | setsid -w "$make" --no-print-directory -C "$source" run RUN_BUILD="$build" JOBS="$jobs" "$@" \
    >"$scratch/out" 2>&1 || status=$?
  return "$status"
}

make_run P=factor2 || { cat "$scratch/out" >&2; fail "the first run failed"; }
[ -f "$build/run-build.log" ] || fail "no log $build/run-build.log"
grep -q -F 'Building CXX object' "$build/run-build.log" || fail "the log holds no build output"
# The progress: a line per file, and the program's link, each with a percentage.
grep -q -E '^make run: \[ *[0-9]+%\] console/[a-z_/]+\.cpp$' "$scratch/out" ||
  { cat "$scratch/out" >&2; fail "no line for a compiled file"; }
grep -q -x -E 'make run: \[100%\] linking factor2' "$scratch/out" ||
  { cat "$scratch/out" >&2; fail "no line for factor2's link"; }
grep -q -x -F '[factor2 ended with exit status 0]' "$scratch/out" ||
  { cat "$scratch/out" >&2; fail "no line with factor2's status"; }

# Only the program: no other program, no test, no benchmark, no GoogleTest.
built=$(ls "$build/bin")
[ "$built" = factor2 ] || fail "$build/bin holds '$built', not factor2 alone"
[ ! -e "$build/CTestTestfile.cmake" ] || fail "the build has tests"
[ ! -e "$build/core/core_bench" ] || fail "the build has the benchmark"
grep -q -x 'BUILD_TESTING:BOOL=OFF' "$build/CMakeCache.txt" || fail "BUILD_TESTING is not off"
find "$build" -name '*.o' -printf '%P\n' | grep -q -i -e test -e bench &&
  fail "test or benchmark objects were compiled: $(find "$build" -name '*.o' -printf '%P ' )"

# It is the program: its output between the build's lines and its status line
# is what this build's own factor2 writes on the same input.
sed -e '/^make run: /d' -e '/^\[factor2 ended with exit status [0-9]*\]$/d' "$scratch/out" \
  >"$scratch/program.out"
printf '12\n' | setsid -w "$bin/factor2" >"$scratch/expected.out" 2>&1 || true
cmp -s "$scratch/program.out" "$scratch/expected.out" ||
  fail "the program wrote other bytes than $bin/factor2"

# A second run builds nothing and starts the program at once.
ls -l --time-style=full-iso "$build/bin" >"$scratch/bin.before"
make_run P=factor2 || { cat "$scratch/out" >&2; fail "the second run failed"; }
! grep -q '^make run: ' "$scratch/out" || { cat "$scratch/out" >&2; fail "the second run built again"; }
ls -l --time-style=full-iso "$build/bin" | cmp -s - "$scratch/bin.before" ||
  fail "the second run changed the program"
grep -q -x -F '[factor2 ended with exit status 0]' "$scratch/out" ||
  fail "the second run did not start factor2"

# A program that does not exist is refused before anything is built.
status=0
make_run P=factor9 || status=$?
[ "$status" != 0 ] || fail "P=factor9 ended with status 0"
grep -q -x -F "make run: there is no program 'factor9'; the programs are: factor1 factor2 factor3 factor4" \
  "$scratch/out" || { cat "$scratch/out" >&2; fail "P=factor9 was not refused by name"; }
# A build that fails shows its log and starts nothing.
status=0
printf '12\n' | setsid -w "$make" --no-print-directory -C "$source" run RUN_BUILD="$scratch/failing" \
  JOBS="$jobs" CMAKE_ARGS=-DCMAKE_CXX_FLAGS=-fno-such-option >"$scratch/out" 2>&1 || status=$?
[ "$status" != 0 ] || fail "a failing build ended with status 0"
grep -q -e 'no-such-option' "$scratch/out" || { cat "$scratch/out" >&2; fail "the failing build's log was not shown"; }
grep -q -x -E 'make run: (configuring|the build) failed.*' "$scratch/out" ||
  { cat "$scratch/out" >&2; fail "no line saying the build failed"; }
! grep -q 'ended with exit status' "$scratch/out" || fail "a program started after a failed build"

echo "make run: built factor2 alone with a line per file, ran it, and ran it again with nothing built"
