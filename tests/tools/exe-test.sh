#!/usr/bin/env bash
# Builds programs from a fixture with exe-build, runs them as processes and
# compares what they print: exe-test.sh EXE-BUILD STUB FIXTURE EXPECTED.out
set -u
builder=$1 stub=$(realpath "$2") fixture=$3 expected=$4
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export QUILLANE_HOME="$work/home" QT_QPA_PLATFORM=offscreen
unset QUILLANE_INI DISPLAY WAYLAND_DISPLAY
mkdir "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# build OUTPUT START CAPTION: the builder's messages in $work/messages
build() { "$builder" "$fixture" "$1" "$2" "$3" 0 0 > "$work/messages" 2>&1; }
said() { grep -qxF "[Quillane] $1" "$work/messages"; }

# run NAME STATUS: the program's output in NAME.out and NAME.err
run() {
  "$work/$1" > "$work/$1.out" 2> "$work/$1.err"
  local status=$?
  [ "$status" = "$2" ] || fail "$1 ended with $status, not $2: $(cat "$work/$1.err")"
}

# The same program twice: plain, and with "|" and "\" in the caption and
# the start expression.
for name in hello pipes; do
  if [ $name = hello ]; then start="(MAIN)" caption="Hello"
  else start='(PROGN "x|y\" (MAIN))' caption='a|b \ c'; fi
  build "$work/$name" "$start" "$caption" || fail "$name not built: $(cat "$work/messages")"
  said "EXE-файл сгенерирован!" || fail "$name: no success message"
  run $name 0
  diff -u "$expected" "$work/$name.out" || fail "$name printed otherwise"
  [ ! -s "$work/$name.err" ] || fail "$name wrote to standard error: $(cat "$work/$name.err")"
done
build "$work/hello" "(MAIN)" "" && said "Файл $work/hello существует. Перезаписать?" || fail "no overwrite question"

# A failing start expression: its message on standard error, status 1.
build "$work/failing" "(NOSUCH 1)" "" || fail "failing not built"
run failing 1
grep -q "NOSUCH" "$work/failing.err" || fail "no error message: $(cat "$work/failing.err")"

# The bare stub carries no program.
"$stub" > /dev/null 2> "$work/stub.err"
status=$?
[ "$status" = 2 ] && grep -qxF "quillane-stub: в файле нет программы Quillane" "$work/stub.err" ||
  fail "bare stub: status $status, $(cat "$work/stub.err")"

# Nothing is written where it cannot be, nor over the stub.
build "$work/none/prog" "(MAIN)" "" && fail "built into a missing folder"
said "Не удалось записать файл $work/none/prog" || fail "no write failure message: $(cat "$work/messages")"
ln -s "$stub" "$work/stub-link"
build "$work/stub-link" "(MAIN)" "" && fail "built over the stub"
said "Нельзя заменить программу системы Quillane: $work/stub-link" || fail "stub not refused: $(cat "$work/messages")"
ls -A "$work" | grep -qE '\.[A-Za-z0-9]{6}$' && fail "a temporary file was left behind: $(ls -A "$work")"
exit $failed
