#!/usr/bin/env bash
# Two real studios on one studio folder, as two windows started from one place are. The first
# one's Auto runs a build batch that waits until this script lets it go on; meanwhile the
# second one's Auto must say that another build is running there and build nothing. Passes
# when the second studio said so, the batch ran once, and the first build was the first
# studio's program.
#   two_studios.sh ZQVSTUDIO PROGRAM_A PROGRAM_B
set -euo pipefail
studio=$1
bin=$(dirname "$studio")
work=$(mktemp -d)
first_pid=
cleanup() {
  if [ -n "$first_pid" ]; then  # let the first build end, if it still waits
    timeout 10 sh -c 'echo go >"$1"' _ "$work/go" || true
    wait "$first_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Qt's runtime folder where the session names none (Qt would make /tmp/runtime-<user> and leave it).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi

for f in "$bin"/*.BAT "$bin"/*.S71 "$bin"/*.INC "$bin"/aq71 "$bin"/zqlink; do
  [ -e "$f" ] && cp "$f" "$work/"
done
cp "$2" "$work/a.qsl"
cp "$3" "$work/b.qsl"
mkfifo "$work/started" "$work/go"
# The build of the ZQV-B to ZQV-F models; its first run is held until the script writes to "go".
{
  echo 'echo run >>runs.log'
  echo 'if [ ! -e held ]; then : >held; echo started >started; cat go >/dev/null; fi'
  cat "$bin/ZQA.BAT"
} >"$work/ZQA.BAT"
printf '[Setup]\nAskStart=0\nTipShow=0\n' >"$work/one.ini"
cp "$work/one.ini" "$work/two.ini"
for n in one two; do
  program=a.qsl; [ "$n" = two ] && program=b.qsl
  printf 'wait 500\nopen %s\nwait 300\nclick mnuAuto\nwait 300\nexit\n' "$work/$program" >"$work/$n.txt"
done

run_studio() { # run_studio NAME
  ZQVSTUDIO_DIR="$work" ZQVSTUDIO_INI="$work/$1.ini" ZQVSTUDIO_SCRIPT="$work/$1.txt" \
    timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" "$studio" >"$work/$1.out" 2>"$work/$1.err"
}
run_studio one &
first_pid=$!
read -r _ <"$work/started"  # the first studio's batch runs and holds the folder
status=0
run_studio two || status=$?
[ "$status" -eq 0 ] || { echo "the second studio ended with status $status"; cat "$work/two.err"; exit 1; }
echo go >"$work/go"
wait "$first_pid" || { echo "the first studio ended with status $?"; cat "$work/one.err"; exit 1; }
first_pid=

cat "$work/two.err"
grep -q "Another build is running in this studio folder : $work" "$work/two.err" ||
  { echo "the second studio did not say that another build was running"; exit 1; }
[ "$(wc -l <"$work/runs.log")" -eq 1 ] || { echo "the batch ran more than once"; exit 1; }
cmp -s "$work/a.qsl" "$work/QSKLBK.\$\$\$" || { echo "the build holds another program than the first studio's"; exit 1; }
[ -s "$work/ZQOUT.HEX" ] || { echo "the first studio's build made no image"; cat "$work/one.err"; exit 1; }
echo "two studios on one folder: one build at a time"
