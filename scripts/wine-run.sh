#!/usr/bin/env bash
# Runs a Windows program of this project under Wine.
#
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGS...]
#   WINEPREFIX       Wine prefix to use (default: build/wineprefix in the repository;
#                    made on first use, which takes about half a minute)
#   WINE_RUN_STDERR  file that gets Wine's and the program's standard error
#                    (default: wine-stderr.log inside the prefix)
# Exits with the program's exit status; standard input and output are the program's.
#
# At every start Wine links COM1..COMn to /dev/ttyS0..n, and on our build machines
# /dev/ttyS0 is the machine's own console. So every Wine process runs in a mount
# namespace of its own in which each /dev/ttyS* is /dev/null, and nothing starts
# unless that holds. Needs root (for the namespace).
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '4,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi

repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$repo/build/wineprefix}
export WINEDEBUG=-all
export WINE_RUN_STDERR=${WINE_RUN_STDERR:-$WINEPREFIX/wine-stderr.log}
mkdir -p "$WINEPREFIX" "$(dirname "$WINE_RUN_STDERR")"

# shellcheck disable=SC2016  # the inner script expands its own variables
exec "$repo/scripts/hide-serial-consoles.sh" bash -c '
  set -euo pipefail
  # Wine starts its helper processes with the standard output of whoever comes
  # first; starting them here keeps a caller that reads our output to its end
  # from waiting on them. Mono and Gecko are not wanted and their installers
  # would stop the first start with a dialog.
  WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" \
    wine wineboot </dev/null >/dev/null 2>>"$WINE_RUN_STDERR"
  rc=0
  wine "$@" 2>>"$WINE_RUN_STDERR" || rc=$?
  # Leave no Wine process behind once this returns.
  wineserver -w
  exit "$rc"
' wine-run "$@"
