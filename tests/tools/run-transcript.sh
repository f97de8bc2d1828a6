#!/usr/bin/env bash
# Runs a Lisp transcript through the driver and compares what it prints with
# the expected text: run-transcript.sh DRIVER INPUT.lsp EXPECTED.out
# A transcript runs with NAME.ini beside it, or else with transcript.ini
# (no automatic collection, so its notes do not interleave every result).
set -u
driver=$1 input=$2 expected=$3
ini=${input%.lsp}.ini
[ -f "$ini" ] || ini=$(dirname "$input")/transcript.ini
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
"$driver" --home "$work/home" --ini "$ini" < "$input" > "$work/actual" 2> "$work/messages" \
  || { echo "driver failed"; cat "$work/messages"; exit 1; }
diff -u "$expected" "$work/actual"
