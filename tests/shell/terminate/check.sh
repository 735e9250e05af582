#!/usr/bin/env bash
# The end of the desktop session (SIGTERM) ends the program at once, even
# while a dialog is open (here the first start's company creation form):
# no closing question waits for an answer nobody gives.
set -u
ORVANEX=$1
WORK=$2
rm -rf "$WORK" && mkdir -p "$WORK"
ORVANEX_TERMINAL_INI=/nonexistent/OrvContD.INI QT_QPA_PLATFORM=offscreen \
  "$ORVANEX" --install "$WORK/inst" >"$WORK/out.log" 2>&1 &
pid=$!
# Wait until the first start has set the installation up.
for _ in $(seq 1 100); do
  [ -e "$WORK/inst/ORVBASES.INI" ] && break
  sleep 0.1
done
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    rc=$?
    rm -rf "$WORK"
    [ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
    exit 0
  fi
  sleep 0.1
done
kill -KILL "$pid"
echo "the program was still running 10 s after SIGTERM"
cat "$WORK/out.log"
exit 1
