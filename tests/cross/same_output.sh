#!/bin/sh
# Runs every program of a native build and the same program of a cross build
# (under its emulator) on each input of INPUTS, redirected and without a
# controlling terminal: the input line, then "1" (factor1's closing answer,
# the other programs' key). Each pair must write the same bytes and end with
# the same status; a run that does not end within a minute fails.
#   same_output.sh NATIVE_BIN CROSS_BIN INPUTS SCRATCH_DIR [EMULATOR...]
set -eu
native=$1 cross=$2 inputs=$3 scratch=$4
shift 4
emulator="$*" # its words, split again where it is used

rm -rf "$scratch"
mkdir -p "$scratch"
# The inputs, comments left out, as bytes: some lines are not valid UTF-8,
# and grep in a UTF-8 locale would drop them as binary.
# The programs themselves run in the caller's locale.
LC_ALL=C grep -v '^#' "$inputs" >"$scratch/inputs" || true
count=$(wc -l <"$scratch/inputs")
[ "$count" -gt 0 ] || { echo "same output: no input in $inputs" >&2; exit 1; }

# Runs program $2 (with the emulator's words $1 before it) on every input,
# writing each run's output to $3.N and its statuses, one a line, to $3.status.
run_all() {
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    status=0
    # shellcheck disable=SC2086 # the emulator's words
    printf '%s\n1\n' "$line" | timeout 60 setsid -w $1 "$2" >"$3.$n" 2>&1 || status=$?
    echo "$status"
  done <"$scratch/inputs" >"$3.status"
}

programs=0
for built in "$native"/factor*; do
  name=${built##*/}
  [ -x "$cross/$name" ] || { echo "same output: $cross/$name is missing" >&2; exit 1; }
  run_all "" "$built" "$scratch/$name.native" &
  run_all "$emulator" "$cross/$name" "$scratch/$name.cross" &
  programs=$((programs + 1))
done
wait
[ "$programs" -gt 0 ] || { echo "same output: no program in $native" >&2; exit 1; }

# Compares the runs; the first few that differ are named. Every input must
# have had its run on both sides.
for built in "$native"/factor*; do
  name=${built##*/}
  for side in native cross; do
    ran=$(wc -l <"$scratch/$name.$side.status")
    [ "$ran" = "$count" ] || echo "$name: $ran runs of $count inputs ($side)"
  done
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    a=$(sed -n "${n}p" "$scratch/$name.native.status")
    b=$(sed -n "${n}p" "$scratch/$name.cross.status")
    if [ "$a" = 124 ] || [ "$b" = 124 ]; then
      echo "$name on '$line': a run did not end"
    elif [ "$a" != "$b" ]; then
      echo "$name on '$line': exit status $a natively, $b cross-built"
    elif ! cmp -s "$scratch/$name.native.$n" "$scratch/$name.cross.$n"; then
      echo "$name on '$line': other bytes ($scratch/$name.native.$n, $scratch/$name.cross.$n)"
    fi
  done <"$scratch/inputs"
done >"$scratch/differences"
runs=$(cat "$scratch"/*.native.status | wc -l)
differ=$(wc -l <"$scratch/differences")
same=$((runs - differ))
head -n 20 "$scratch/differences" >&2
echo "same output: $same runs alike, $differ differ, of $count inputs to each of $programs programs"
[ "$differ" = 0 ] && [ "$runs" -gt 0 ]
