#!/bin/sh
# Checks the cross comparison itself (same_output.sh) on small programs of
# its own, in a UTF-8 locale: every input line is run and compared, those
# that are not valid UTF-8 included, and a difference on such a line fails.
#   same_output_test.sh SAME_OUTPUT_SH INPUTS_TXT SCRATCH_DIR
set -eu
script=$1 real_inputs=$2 scratch=$3
export LC_ALL=C.UTF-8

fail() {
  echo "same output test: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/native" "$scratch/alike" "$scratch/other"
# A program that writes back what it reads; its twin; and one that writes
# other bytes only where its input holds the byte 0xFF.
printf '#!/bin/sh\nexec cat\n' >"$scratch/native/factor9"
cp "$scratch/native/factor9" "$scratch/alike/factor9"
printf '#!/bin/sh\nLC_ALL=C exec tr '"'"'\\377'"'"' x\n' >"$scratch/other/factor9"
chmod +x "$scratch"/*/factor9

# Four inputs beside a comment: two plain, two that are not UTF-8.
printf '# a comment\n12\n\377\376\n\200abc\n7' >"$scratch/inputs"

# Runs the comparison of cross folder $1 on inputs $2; its last line to stdout.
compare() {
  status=0
  sh "$script" "$scratch/native" "$scratch/$1" "$2" "$scratch/run-$1" >"$scratch/log-$1" 2>&1 ||
    status=$?
  echo "$status $(tail -n 1 "$scratch/log-$1")"
}

# Each case: the cross folder, the inputs, the expected status and last line.
expected_real=$(LC_ALL=C awk '!/^#/' "$real_inputs" | wc -l)
while IFS='|' read -r cross inputs want; do
  got=$(compare "$cross" "$inputs")
  [ "$got" = "$want" ] || fail "$cross on $inputs: got '$got', want '$want'"
done <<CASES
alike|$scratch/inputs|0 same output: 4 runs alike, 0 differ, of 4 inputs to each of 1 programs
other|$scratch/inputs|1 same output: 3 runs alike, 1 differ, of 4 inputs to each of 1 programs
alike|$real_inputs|0 same output: $expected_real runs alike, 0 differ, of $expected_real inputs to each of 1 programs
CASES
LC_ALL=C grep -a -q "factor9 on '.*': other bytes" "$scratch/log-other" ||
  fail "the differing input is not named: $(cat "$scratch/log-other")"
echo "same output test: every input compared ($expected_real of $(basename "$real_inputs"))"
