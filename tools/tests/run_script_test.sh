#!/usr/bin/env bash
# The set-up script ./run, run from a copy in a folder whose path holds a space, a quote mark and a '$',
# with stand-ins for the package manager, sudo, id, cmake and ctest (nothing is installed or built):
# - root with a package missing: apt-get installs it, then the build goes on;
# - an ordinary user with a package missing, without sudo or with a sudo that refuses, or root
#   whose apt-get fails: a message that names the packages and the command that installs them as
#   root, a non-zero exit, no build;
# - ./run studio without a display: a message before anything is installed or built, a non-zero exit;
# - ./run test: the sanitizers and ccache take the paths the script gives them, and the shuffled
#   pass runs the test programs.
#   run_script_test.sh RUN_SCRIPT SUPPRESSIONS [SANITIZED_PROGRAM]
set -euo pipefail
run_script=$1
suppressions=$2
sanitized=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone="$work/it's a \$clone"
mkdir -p "$clone/tools" "$clone/build/test/tests" "$work/fake" "$work/tools"
cp "$run_script" "$clone/run"
cp "$suppressions" "$clone/tools/lsan_suppressions.txt"
log="$work/calls.log"
: >"$log"

# Real tools the script uses; sudo is left out (the stand-in below comes and goes).
for t in bash sh env dirname basename grep mktemp xargs rm cat head seq sleep mkfifo nproc; do
  ln -s "$(command -v "$t")" "$work/tools/$t"
done
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
for p; do :; done
echo "dpkg-query $p" >>"$FAKE_LOG"
case " $FAKE_MISSING " in *" $p "*) exit 1 ;; esac
printf 'install ok installed'
FAKE
cat >"$work/fake/id" <<'FAKE'
#!/bin/sh
echo "$FAKE_UID"
FAKE
printf '#!/bin/sh\necho "apt-get $*" >>"$FAKE_LOG"\nexit "${FAKE_APT_STATUS:-0}"\n' >"$work/fake/apt-get"
cat >"$work/fake/cmake" <<'FAKE'
#!/bin/sh
echo "cmake $*" >>"$FAKE_LOG"
printf '%s' "$CCACHE_BASEDIR" >"$FAKE_CCACHE"
FAKE
cat >"$work/fake/ctest" <<'FAKE'
#!/bin/sh
echo "ctest $*" >>"$FAKE_LOG"
printf '%s' "$LSAN_OPTIONS" >"$FAKE_LSAN"
FAKE
cat >"$clone/build/test/tests/one_tests" <<'FAKE'
#!/bin/sh
echo "one_tests $*" >>"$FAKE_LOG"
FAKE
chmod +x "$work/fake"/* "$clone/build/test/tests/one_tests"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# run_in_sandbox UID MISSING ARG: the exit status in $status, the output in $out.
run_in_sandbox() {
  : >"$log"
  status=0
  out=$(env -i FAKE_APT_STATUS="${FAKE_APT_STATUS:-0}" PATH="$work/fake:$work/tools" HOME="$work" FAKE_LOG="$log" FAKE_LSAN="$work/lsan" FAKE_CCACHE="$work/ccache" \
    FAKE_UID="$1" FAKE_MISSING="$2" bash "$clone/run" "$3" 2>&1) || status=$?
}

expect_install_command() { # expect_install_command WHAT
  [ "$status" -ne 0 ] || fail "$1: exit status 0"
  grep -qF "Missing Debian packages: cmake ccache" <<<"$out" || fail "$1: the packages are not named: $out"
  grep -qF "apt-get update && apt-get install -y --no-install-recommends cmake ccache" <<<"$out" ||
    fail "$1: no command to install them as root: $out"
  ! grep -q '^cmake' "$log" || fail "$1: it built all the same"
}

run_in_sandbox 0 "cmake ccache" test
[ "$status" -eq 0 ] || fail "root installs: exit status $status: $out"
grep -qx 'apt-get install -y --no-install-recommends cmake ccache' "$log" || fail "root installs: $(cat "$log")"
grep -q '^cmake' "$log" || fail "root installs: no build after the installation"

FAKE_APT_STATUS=100 run_in_sandbox 0 "cmake ccache" test
expect_install_command "apt-get fails"

run_in_sandbox 1000 "cmake ccache" test
expect_install_command "no sudo"

printf '#!/bin/sh\necho "sudo $*" >>"$FAKE_LOG"\necho "Sorry, user newbie may not run sudo." >&2\nexit 1\n' \
  >"$work/fake/sudo"
chmod +x "$work/fake/sudo"
run_in_sandbox 1000 "cmake ccache" test
expect_install_command "sudo refuses"
grep -q '^sudo apt-get' "$log" || fail "sudo was not asked"
rm "$work/fake/sudo"

run_in_sandbox 1000 "" studio
[ "$status" -ne 0 ] || fail "studio without a display: exit status 0"
grep -qF "The studio needs a graphical session" <<<"$out" || fail "studio without a display: $out"
[ ! -s "$log" ] || fail "studio without a display looked for packages or built: $(cat "$log")"

run_in_sandbox 0 "" test
[ "$status" -eq 0 ] || fail "test: exit status $status: $out"
grep -q '^ctest' "$log" || fail "test: ctest did not run"
grep -q '^one_tests --gtest_shuffle' "$log" || fail "test: the shuffled pass did not run the test programs: $out"
lsan=$(cat "$work/lsan" 2>/dev/null || true)
[ "$lsan" = "suppressions=\"$clone/tools/lsan_suppressions.txt\":print_suppressions=0" ] ||
  fail "test: LSAN_OPTIONS is $lsan"
if command -v ccache >/dev/null 2>&1; then
  base=$(cat "$work/ccache")
  case "$clone" in "$base" | "$base"/*) ;; *) fail "test: CCACHE_BASEDIR $base is not the clone or above it" ;; esac
  CCACHE_BASEDIR=$base ccache -k base_dir >/dev/null 2>"$work/ccache.err" ||
    fail "test: ccache refuses CCACHE_BASEDIR: $(cat "$work/ccache.err")"
fi
if [ -n "$sanitized" ]; then
  # The sanitizers read the options as the script sets them.
  probe=0
  LSAN_OPTIONS=$lsan "$sanitized" -h >/dev/null 2>"$work/probe.err" || probe=$?
  ! grep -q 'LSAN_OPTIONS' "$work/probe.err" || fail "test: the sanitizers refuse LSAN_OPTIONS: $(cat "$work/probe.err")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the set-up script passed"
