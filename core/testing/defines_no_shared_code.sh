#!/bin/sh
# Checks that object files compiled for a wider instruction set define no code
# with vague linkage (inline functions, template instances of shared types),
# of which the linker may keep any one copy: a copy compiled for AVX2 could
# then serve the code that runs on every processor. Weak data (nm's V, such
# as the type information a sanitizer's checks add) is the same bytes for
# every instruction set, so only weak code (W) counts.
#   defines_no_shared_code.sh NM OBJECT...
set -eu
nm=$1
shift
[ $# -gt 0 ] || { echo "no object files given"; exit 1; }
status=0
for object in "$@"; do
  shared=$("$nm" -C --defined-only "$object" | grep -E ' [Ww] ' || true)
  if [ -n "$shared" ]; then
    echo "$object defines code the linker may share:"
    echo "$shared"
    status=1
  fi
done
exit $status
