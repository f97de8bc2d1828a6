#!/usr/bin/env bash
# EXIT while the debugger waits, in the real program: the Lisp timer marks
# the moment and calls EXIT; ostrane must end within 2 s of it, its memory
# flat meanwhile, after writing the position file and closing the journal.
# exit-in-debugger.sh OSTRANE
set -u
ostrane=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf '(LOG*)\n(TIMSTART (PROGN (SYSMKDIR "%s/exiting") (EXIT)) 1000)\n(DEBUG (PROGN (PRINT 1) (EXIT)))\n' \
  "$home" > "$home/start.lsp"
QUILLANE_HOME="$home" QT_QPA_PLATFORM=offscreen "$ostrane" start.lsp &
pid=$!
now() { date +%s%3N; }
exitTime() { [ -d "$home/exiting" ] && stat -c '%.3Y' "$home/exiting" | tr -d .; }
started=$(now) base=0 peak=0
while kill -0 $pid 2>/dev/null; do
  t=$(now) r=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  at=$(exitTime)
  if [ -z "$at" ]; then base=${r:-0}; elif [ -n "$r" ] && [ "$r" -gt "$peak" ]; then peak=$r; fi
  if [ $((t - started)) -gt 30000 ] || { [ -n "$at" ] && [ $((t - at)) -gt 2000 ]; }; then
    kill -9 $pid
    echo "FAIL: ostrane still running $((t - ${at:-$started})) ms after EXIT (memory $base -> $r kB)"
    exit 1
  fi
  sleep 0.05
done
ended=$(now)
wait $pid
status=$?
fail() { echo "FAIL: $*"; exit 1; }
at=$(exitTime)
[ -n "$at" ] || fail "the timer never called EXIT"
[ $((ended - at)) -le 2000 ] || fail "ostrane ended $((ended - at)) ms after EXIT"
[ $status -eq 0 ] || fail "ostrane ended with status $status"
[ $peak -eq 0 ] || [ $((peak - base)) -lt 51200 ] || fail "memory grew from $base to $peak kB"
[ -s "$home/quillane.pos" ] || fail "no position file"
tail -n 1 "$home/quillane.log" | grep -q '^<<< .* >>>$' || fail "the journal was not closed: $(tail -n 1 "$home/quillane.log")"
echo "ostrane ended $((ended - at)) ms after EXIT"
