#!/usr/bin/env bash
# Runs a Lisp transcript through the driver and compares what it prints with
# the expected text: run-transcript.sh DRIVER INPUT.lsp EXPECTED.out
# A transcript runs with NAME.ini beside it, or else with transcript.ini
# (no automatic collection, so its notes do not interleave every result).
# The files of a folder NAME.home beside it (links followed) are copied into the home folder,
# whose path shows in the output as <home>; a date and time such as
# 13/12/2026 22:05:33 (an image's header) shows as <stamp>. The registry
# store is a fresh database beside it.
set -u
driver=$1 input=$2 expected=$3
ini=${input%.lsp}.ini
[ -f "$ini" ] || ini=$(dirname "$input")/transcript.ini
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export QUILLANE_REGISTRY="$work/registry.db"
[ -d "${input%.lsp}.home" ] && cp -RL "${input%.lsp}.home/." "$work/home/"
"$driver" --home "$work/home" --ini "$ini" < "$input" > "$work/output" 2> "$work/messages" \
  || { echo "driver failed"; cat "$work/messages"; exit 1; }
sed -E -e "s|$work/home|<home>|g" \
  -e 's#[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}#<stamp>#g' "$work/output" > "$work/actual"
diff -u "$expected" "$work/actual"
