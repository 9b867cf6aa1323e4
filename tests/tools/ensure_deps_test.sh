#!/bin/sh
# tools/ensure-deps and tools/apt-get-waiting on a table of machines made of
# stand-in commands: which packages each step finds missing, the one apt-get
# line named to a user, the install run as root (waiting for the lock, updating
# the package lists when the first try fails), and the retries on a held lock.
#   ensure_deps_test.sh SOURCE_DIR SCRATCH_DIR
set -eu
source=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
cases=0

# Makes $scratch/bin: the real tools the scripts use beside stand-ins for the
# commands named in $1 (c++ cmake pkg-config lintian clang++ fuzzer), the
# modules pkg-config knows in $2, the user id in $3, and an apt-get that
# behaves as $4 says (ok, lists: fails until an update ran, lock N: fails on a
# held lock N times, broken: fails for another reason).
machine() {
  # (sh has no local variables: these names are the function's own)
  m_tools=$1 m_modules=$2 m_uid=$3 m_apt=$4
  bin=$scratch/bin
  rm -rf "$bin" "$scratch/state" "$scratch/runtime"
  mkdir -p "$bin" "$scratch/state"
  for real in cat dirname grep mktemp rm sleep; do
    ln -s "$(command -v "$real")" "$bin/$real"
  done
  printf '#!/bin/sh\necho %s\n' "$m_uid" >"$bin/id"
  for tool in $m_tools; do
    case $tool in
      pkg-config)
        printf '#!/bin/sh\n[ "$1" = --exists ] || exit 2\ncase " %s " in *" $2 "*) exit 0 ;; esac\nexit 1\n' \
          "$m_modules" >"$bin/pkg-config"
        ;;
      clang++)
        printf '#!/bin/sh\n[ "$1" = -print-runtime-dir ] && echo %s\n' "$scratch/runtime" >"$bin/clang++"
        ;;
      fuzzer)
        mkdir -p "$scratch/runtime"
        : >"$scratch/runtime/libclang_rt.fuzzer-x86_64.a"
        ;;
      *) printf '#!/bin/sh\n' >"$bin/$tool" ;;
    esac
  done
  # apt-get notes each call, one line of its arguments, in state/calls.
  cat >"$bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$scratch/state/calls"
case "$m_apt" in
  ok) exit 0 ;;
  broken) echo "E: Unable to correct problems, you have held broken packages." >&2; exit 100 ;;
  lists)
    case "\$*" in *" update") : >"$scratch/state/updated"; exit 0 ;; esac
    [ -e "$scratch/state/updated" ] && exit 0
    echo "E: Unable to locate package libmpfr-dev" >&2; exit 100 ;;
  lock*)
    n=\$(cat "$scratch/state/locked" 2>/dev/null || echo 0)
    if [ "\$n" -lt "${m_apt#lock }" ]; then
      echo \$((n + 1)) >"$scratch/state/locked"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
      exit 100
    fi
    exit 0 ;;
esac
EOF
  for made in "$bin"/*; do
    [ -L "$made" ] || chmod +x "$made"
  done
}

# Runs `tools/ensure-deps $1` on the machine made last and checks its status
# ($2), a line it must print ($3, or "" for no output at all) and the apt-get
# calls it must make ($4, one per line, "" for none).
check() {
  mode=$1 want_status=$2 want_line=$3 want_calls=$4
  cases=$((cases + 1))
  status=0
  PATH=$scratch/bin APT_LOCK_RETRY=0 /bin/sh "$source/tools/ensure-deps" $mode \
    >"$scratch/out" 2>&1 || status=$?
  calls=$(cat "$scratch/state/calls" 2>/dev/null || true)
  problem=""
  [ "$status" = "$want_status" ] || problem="status $status, not $want_status"
  if [ -z "$want_line" ]; then
    [ ! -s "$scratch/out" ] || problem="$problem; printed something"
  else
    grep -q -x -F -e "$want_line" "$scratch/out" || problem="$problem; no line '$want_line'"
  fi
  [ "$calls" = "$want_calls" ] || problem="$problem; apt-get calls were '$calls'"
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "FAILED: ensure-deps ${mode:-(none)} on [$case_name]: $problem; its output:"
    sed 's/^/  | /' "$scratch/out"
  fi
}

lock=-o\ DPkg::Lock::Timeout=600
install="$lock install -y --no-install-recommends"
all="c++ cmake pkg-config lintian clang++ fuzzer"
modules="mpfr gtest vterm benchmark"

case_name="a new machine, as a user"
machine "" "" 1000 ok
check run 1 "  sudo apt-get install g++ cmake pkg-config libmpfr-dev" ""
check test 1 "  sudo apt-get install g++ cmake pkg-config libmpfr-dev libgtest-dev libvterm-dev lintian" ""

case_name="a new machine, as root"
machine "" "" 0 ok
check run 0 "Installing g++ cmake pkg-config libmpfr-dev ..." "$install g++ cmake pkg-config libmpfr-dev"

case_name="everything there, as a user"
machine "$all" "$modules" 1000 broken
check run 0 "" ""
check test 0 "" ""
check ci 0 "" ""
check "" 0 "" ""

case_name="no MPFR, as a user"
machine "$all" "gtest vterm benchmark" 1000 ok
check run 1 "  sudo apt-get install libmpfr-dev" ""

case_name="only the tests' packages missing"
machine "$all" "mpfr benchmark" 1000 ok
check run 0 "" ""
check test 1 "  sudo apt-get install libgtest-dev libvterm-dev" ""

case_name="no lintian, as a user"
machine "c++ cmake pkg-config" "mpfr gtest vterm" 1000 ok
check run 0 "" ""
check test 0 "  sudo apt-get install lintian" ""

case_name="clang++ without libFuzzer, as root"
machine "c++ cmake pkg-config lintian clang++" "$modules" 0 ok
check test 0 "" ""
check ci 0 "Installing libclang-rt-dev ..." "$install libclang-rt-dev"

case_name="no clang, no benchmark, as root"
machine "c++ cmake pkg-config lintian" "mpfr gtest vterm" 0 ok
check ci 0 "Installing libbenchmark-dev clang libclang-rt-dev ..." \
  "$install libbenchmark-dev clang libclang-rt-dev"

case_name="no package lists yet, as root"
machine "c++ cmake pkg-config lintian" "gtest vterm" 0 lists
check test 0 "Installing libmpfr-dev ..." "$install libmpfr-dev
$lock update
$install libmpfr-dev"

case_name="another install holds the lock twice, as root"
machine "c++ cmake pkg-config lintian" "gtest vterm" 0 "lock 2"
check test 0 "apt-get-waiting: another install holds the package manager's lock; trying again in 0 s" \
  "$install libmpfr-dev
$install libmpfr-dev
$install libmpfr-dev"

case_name="a broken install, as root"
machine "c++ cmake pkg-config lintian" "gtest vterm" 0 broken
check test 1 "E: Unable to correct problems, you have held broken packages." "$install libmpfr-dev
$lock update"

case_name="a step that does not exist"
machine "$all" "$modules" 1000 ok
check tests 2 "ensure-deps: no step 'tests'; the steps are run, test and ci" ""

# A lock held for longer than the wait allows ends with apt-get's status.
cases=$((cases + 1))
machine "" "" 0 "lock 9"
status=0
PATH=$scratch/bin APT_LOCK_WAIT=2 APT_LOCK_RETRY=1 /bin/sh "$source/tools/apt-get-waiting" update \
  >"$scratch/out" 2>&1 || status=$?
if [ "$status" != 100 ] || [ "$(grep -c . "$scratch/state/calls")" != 3 ]; then
  failures=$((failures + 1))
  echo "FAILED: a lock held too long: status $status after $(grep -c . "$scratch/state/calls") calls"
fi

echo "ensure-deps: $((cases - failures)) passed, $failures failed"
[ "$failures" = 0 ]
