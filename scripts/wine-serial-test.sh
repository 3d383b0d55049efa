#!/usr/bin/env bash
# Runs a Windows serial test program under Wine against a pseudo-terminal.
#
# Usage: scripts/wine-serial-test.sh [--build-dir DIR] PROGRAM.exe [ARGS...]
#   DIR              the build folder (default: the one holding the program's
#                    tests/ folder, else the program's own folder)
#   WINEPREFIX       Wine prefix (default: DIR/wineprefix, made on first use,
#                    which takes about half a minute)
#   WINE_RUN_STDERR  file for Wine's standard error, appended to (default:
#                    DIR/wine-serial-stderr.log, emptied first); the peer
#                    logs beside it into serial-peer.log
#   WINE_SERIAL_TIMEOUT  seconds the program may run (default 600)
# Starts scripts/serial-peer.py as the far end of COM5, runs the program with
# GRABIX_TEST_COM=COM5, stops the peer and exits with the program's status.
#
# At every start Wine links COM1..COMn to /dev/ttyS0..n, and on our build
# machines /dev/ttyS0 is the machine's own console. So every Wine process
# runs in a mount namespace of its own in which each /dev/ttyS* is /dev/null,
# and nothing starts unless that holds. Needs root (for the namespace).
set -euo pipefail

usage() {
  sed -n '4,14s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
build=
if [ "${1:-}" = "--build-dir" ]; then
  [ $# -ge 2 ] || usage
  build=$2
  shift 2
fi
if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  usage
fi

repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
program=$(readlink -f "$1")
shift
[ -f "$program" ] || { echo "wine-serial-test: no program $program" >&2; exit 2; }
if [ -z "$build" ]; then
  build=$(dirname "$program")
  [ "$(basename "$build")" = tests ] && build=$(dirname "$build")
fi
mkdir -p "$build"
build=$(cd "$build" && pwd)

export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all
# Mono and Gecko are not wanted; their installers would stop the first start
# with a dialog.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
if [ -z "${WINE_RUN_STDERR:-}" ]; then
  # A hung-up pseudo-terminal makes the Wine server write some 10,000 lines:
  # only the last run's are kept.
  export WINE_RUN_STDERR=$build/wine-serial-stderr.log
  : >"$WINE_RUN_STDERR"
fi
export WINE_SERIAL_TIMEOUT=${WINE_SERIAL_TIMEOUT:-600}
export GRABIX_TEST_COM=COM5
export SERIAL_PEER="$repo/scripts/serial-peer.py"
export PEER_LOG
PEER_LOG=$(dirname "$WINE_RUN_STDERR")/serial-peer.log
mkdir -p "$WINEPREFIX" "$(dirname "$WINE_RUN_STDERR")"

# shellcheck disable=SC2016  # the inner script expands its own variables
exec "$repo/scripts/hide-serial-consoles.sh" bash -c '
  set -euo pipefail

  # Wine helper processes keep the standard output of whoever starts them:
  # booting here, with output to a file, keeps them off the caller'"'"'s pipe.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-serial-test: making the Wine prefix (about half a minute)" >&2
  fi
  wine wineboot </dev/null >>"$WINE_RUN_STDERR" 2>&1

  link="$WINEPREFIX/dosdevices/com5"
  rm -f "$link"
  python3 "$SERIAL_PEER" "$link" --log "$PEER_LOG" &
  peer=$!
  stop_peer() {
    kill "$peer" 2>/dev/null || true
    wait "$peer" 2>/dev/null || true
  }
  trap stop_peer EXIT
  for _ in $(seq 100); do
    [ -L "$link" ] && break
    kill -0 "$peer" 2>/dev/null || { echo "wine-serial-test: the peer ended" >&2; exit 1; }
    sleep 0.1
  done
  [ -L "$link" ] || { echo "wine-serial-test: the peer made no link" >&2; exit 1; }

  rc=0
  timeout --kill-after=10 "$WINE_SERIAL_TIMEOUT" wine "$@" </dev/null 2>>"$WINE_RUN_STDERR" || rc=$?
  [ "$rc" -ne 124 ] || echo "wine-serial-test: stopped after $WINE_SERIAL_TIMEOUT s" >&2
  # Leave no Wine process behind once this returns.
  wineserver -k 2>/dev/null || true
  exit "$rc"
' wine-serial-test "$program" "$@"
