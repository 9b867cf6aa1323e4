#!/bin/sh
# Checks a build's `run` script against its programs started directly (under
# the build's emulator, if any): the same bytes and exit status for a number
# on standard input and for --version, and a usage message with status 2 for
# a name that is not one of the programs.
#   run_script_test.sh BUILD_DIR BIN_DIR SCRATCH_DIR [EMULATOR...]
set -eu
build=$1 bin=$2 scratch=$3
shift 3
emulator="$*" # its words, split again where it is used

fail() {
  echo "run script: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
# Runs $2... with "12", then "1", on standard input; output to $1, status
# to standard output.
run_to() {
  out=$1
  shift
  status=0
  printf '12\n1\n' | setsid -w "$@" >"$out" 2>&1 || status=$?
  echo "$status"
}

programs=0
for program in "$bin"/factor*; do
  name=${program##*/}
  for arguments in "" --version; do
    # shellcheck disable=SC2086 # the emulator's words; no argument or one
    direct=$(run_to "$scratch/direct" $emulator "$program" $arguments)
    # shellcheck disable=SC2086
    through=$(run_to "$scratch/through" "$build/run" "$name" $arguments)
    [ "$direct" = "$through" ] ||
      fail "$name $arguments: exit status $direct directly, $through through run"
    cmp -s "$scratch/direct" "$scratch/through" ||
      fail "$name $arguments: other bytes through run"
    [ -s "$scratch/direct" ] || fail "$name $arguments wrote nothing"
  done
  programs=$((programs + 1))
done
[ "$programs" -gt 0 ] || fail "no program in $bin"

for wrong in "" factor0 ../bin/factor1; do
  status=0
  # shellcheck disable=SC2086 # no argument or one
  "$build/run" $wrong >"$scratch/wrong" 2>&1 || status=$?
  [ "$status" = 2 ] || fail "run '$wrong' ended with $status, not 2"
  grep -q '^usage: .*the programs: factor' "$scratch/wrong" ||
    fail "run '$wrong' wrote no usage: $(cat "$scratch/wrong")"
done
echo "run script: $programs programs run through it as directly"
