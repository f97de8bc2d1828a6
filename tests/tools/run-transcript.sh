#!/usr/bin/env bash
# Runs a Lisp transcript through the driver and compares what it prints with
# the expected text: run-transcript.sh DRIVER INPUT.lsp EXPECTED.out
set -u
driver=$1 input=$2 expected=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
"$driver" --home "$work/home" < "$input" > "$work/actual" || { echo "driver failed"; exit 1; }
diff -u "$expected" "$work/actual"
