#!/usr/bin/env bash
# Starts ostrane on a virtual X screen and photographs its window:
# screenshot-test.sh XVFB_RUN OSTRANE SCREEN_GRAB OUT.png [LISP [SETTLE_MS]]
# LISP, when given, is a start file that ostrane loads from its command line;
# the picture is taken SETTLE_MS (default 1000) after the window shows.
set -u
xvfb_run=$1 ostrane=$2 grab=$3 out=$4 lisp=${5:-} settle=${6:-1000}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rm -f "$out"
args=()
if [ -n "$lisp" ]; then
  printf '%s\n' "$lisp" > "$home/start.lsp"
  args=(start.lsp)
fi
QUILLANE_HOME="$home" QT_QPA_PLATFORM=xcb "$xvfb_run" -a -s "-screen 0 1280x1024x24" \
  bash -c 'ostrane=$1 grab=$2 out=$3 settle=$4; shift 4
           "$ostrane" "$@" & pid=$!; "$grab" "$out" 30 "$settle"; status=$?;
           kill -0 $pid 2>/dev/null || { echo "ostrane ended early"; exit 1; }
           kill $pid; wait $pid 2>/dev/null; exit $status' _ "$ostrane" "$grab" "$out" "$settle" "${args[@]}"
status=$?
[ $status -eq 0 ] && [ -s "$out" ] && echo "screenshot: $out"
exit $status
