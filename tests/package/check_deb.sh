#!/bin/sh
# Makes the Debian package of a build directory and checks it: its control
# fields and its files against the programs the build has, its copyright (the
# licence Expat, its text that of LICENSE, named by FACTOR_LICENSE) and
# changelog, Debian's checker lintian where it is installed (no error, no
# warning), and factor2 unpacked with dpkg into a scratch root, run on a
# redirected number: its bytes and status must be those of the build's own.
#   check_deb.sh CMAKE CPACK BUILD_DIR SCRATCH_DIR [ARCHITECTURE [EMULATOR...]]
# A cross build names its package's architecture and the emulator that runs
# its programs.
# The package is made from what the build holds, never by building: the
# build is installed into a scratch tree (`cmake --install`, which builds
# nothing) and cpack packs that tree, where a plain `cpack` would first run
# the build's preinstall step and so relink programs that other tests run.
set -eu
cmake=$1 cpack=$2 build=$3 scratch=$4
architecture=${5:-$(dpkg --print-architecture)}
shift $(($# < 5 ? $# : 5))
emulator="$*" # its words, split again where it is used

fail() {
  echo "package: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
# The programs' times before, to show that nothing was built.
ls -l --time-style=full-iso "$build"/bin >"$scratch/bin.before"
# The package installs under /usr, as CPackConfig.cmake says for DEB.
"$cmake" --install "$build" --prefix "$scratch/stage/usr" --strip >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=$scratch/stage;." \
  >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
ls -l --time-style=full-iso "$build"/bin >"$scratch/bin.after"
cmp -s "$scratch/bin.before" "$scratch/bin.after" ||
  fail "making the package changed the build's programs: $(diff "$scratch/bin.before" "$scratch/bin.after")"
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

# The copyright in Debian's machine-readable format, and a changelog whose
# first entry is this version.
doc=$scratch/root/usr/share/doc/factor-programs
head -n 1 "$doc/copyright" |
  grep -q -x -F 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "usr/share/doc/factor-programs/copyright is not in the machine-readable format"
# The licence is Expat for every file, with the source tree's LICENSE as its
# text and its holder and year.
license=${FACTOR_LICENSE:?names the source tree\'s LICENSE}
# The fields of the paragraph whose first field is $1 (a whole line), one a line.
paragraph() {
  awk -v first="$1" 'NR == 1 || previous == "" { inside = ($0 == first) }
    inside { print } { previous = $0 }' "$doc/copyright"
}
paragraph 'Files: *' | grep -q -x -F 'License: Expat' ||
  fail "the copyright's paragraph of every file does not name the licence Expat"
[ "$(paragraph 'Files: *' | sed -n 's/^Copyright: //p')" = "$(sed -n '1s/^Copyright (c) //p' "$license")" ] ||
  fail "the copyright's holder and year are not those of LICENSE"
paragraph 'License: Expat' | sed -e 1d -e 's/^ //' -e 's/^\.$//' >"$scratch/license.text"
tail -n +3 "$license" | cmp -s - "$scratch/license.text" ||
  fail "the copyright's Expat text is not that of LICENSE: $(tail -n +3 "$license" | diff - "$scratch/license.text")"
entry=$(gzip -d -c "$doc/changelog.Debian.gz" | head -n 1)
[ "$entry" = "factor-programs ($(field Version)) unstable; urgency=medium" ] ||
  fail "the changelog's first entry '$entry' is not version $(field Version)"

# Debian's own checker: not one error or warning (the information tags are
# suggestions, and the one override the package carries says why it holds).
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian finds errors or warnings"; }
  checked="lintian finds nothing wrong"
else
  checked="lintian is not installed (tools/ensure-deps installs it)"
fi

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
echo "package: $deb holds $programs programs with their pages; factor2 runs from it; $checked${FACTOR_PACKAGE_NOTE:+; $FACTOR_PACKAGE_NOTE}"
