#!/bin/sh
# Makes the Debian package of a build directory with cpack, checks its control
# fields and its files against the programs the build has, unpacks it with
# dpkg into a scratch root, and runs factor2 from there on a redirected
# number: its bytes and status must be those of the build's own factor2.
# A cross build names its package's architecture and the emulator that runs
# its programs here.
#   check_deb.sh CPACK BUILD_DIR SCRATCH_DIR [ARCHITECTURE [EMULATOR...]]
set -eu
cpack=$1 build=$2 scratch=$3
architecture=${4:-$(dpkg --print-architecture)}
shift $(($# < 4 ? $# : 4))
emulator="$*" # its words, split again where it is used

fail() {
  echo "package: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
set -- "$scratch"/out/*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "cpack made no single .deb: $*"
deb=$1

# The control fields a user and apt look at.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = factor-programs ] || fail "Package is '$(field Package)'"
case $(field Version) in [0-9]*.[0-9]*-[0-9]*) ;; *) fail "Version is '$(field Version)'" ;; esac
[ "$(field Section)" = math ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# factor3 and factor4 link GNU MPFR for their readers.
libraries="libc6 libstdc++6"
if [ -e "$build/bin/factor3" ] || [ -e "$build/bin/factor4" ]; then
  libraries="$libraries libmpfr6"
fi
for library in $libraries; do
  case $depends in *"$library"*) ;; *) fail "Depends '$depends' lacks $library" ;; esac
done

# Every program of the build is in the package with its manual page.
dpkg -x "$deb" "$scratch/root"
programs=0
for built in "$build"/bin/factor*; do
  name=${built##*/}
  [ -x "$scratch/root/usr/bin/$name" ] || fail "usr/bin/$name is missing"
  [ -f "$scratch/root/usr/share/man/man1/$name.1.gz" ] ||
    [ -f "$scratch/root/usr/share/man/man1/$name.1" ] || fail "the manual page of $name is missing"
  programs=$((programs + 1))
done
[ "$programs" -gt 0 ] || fail "the build has no program"

# factor2 from the package, with no terminal: the number from a pipe, the end
# of input at the key wait (status 0), the screen as CP866 bytes.
run() {
  status=0
  # shellcheck disable=SC2086 # the emulator's words
  printf '12\n' | setsid -w $emulator "$1" >"$2" 2>&1 || status=$?
  echo "$status"
}
packaged=$(run "$scratch/root/usr/bin/factor2" "$scratch/packaged.out")
built=$(run "$build/bin/factor2" "$scratch/built.out")
[ "$packaged" = 0 ] || fail "the packaged factor2 ended with $packaged"
[ "$built" = 0 ] || fail "the built factor2 ended with $built"
cmp "$scratch/packaged.out" "$scratch/built.out" || fail "the packaged factor2 wrote other bytes"
# "! ЖДИТЕ !" in CP866, then CR LF.
wait_line=$(printf '! \206\204\210\222\205 !\r')
LC_ALL=C grep -q -F "$wait_line" "$scratch/packaged.out" ||
  fail "the packaged factor2 did not write the wait line in CP866"

# The packaged manual page is one that man reads.
if command -v man >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$scratch/root/usr/share/man/man1/factor2.1"* 2>&1 |
    grep -q 'FACTOR2(1)' || fail "man -l cannot read the packaged page of factor2"
fi
echo "package: $deb holds $programs programs with their pages; factor2 runs from it"
