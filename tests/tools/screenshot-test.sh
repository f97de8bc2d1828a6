#!/usr/bin/env bash
# Starts ostrane on a virtual X screen and photographs its window:
# screenshot-test.sh XVFB_RUN OSTRANE SCREEN_GRAB OUT.png
set -u
xvfb_run=$1 ostrane=$2 grab=$3 out=$4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rm -f "$out"
QUILLANE_HOME="$home" QT_QPA_PLATFORM=xcb "$xvfb_run" -a -s "-screen 0 1280x1024x24" \
  bash -c '"$1" & pid=$!; "$2" "$3" 30; status=$?;
           kill -0 $pid 2>/dev/null || { echo "ostrane ended early"; exit 1; }
           kill $pid; wait $pid 2>/dev/null; exit $status' _ "$ostrane" "$grab" "$out"
status=$?
[ $status -eq 0 ] && [ -s "$out" ] && echo "screenshot: $out"
exit $status
