#!/usr/bin/env bash
# Runs COMMAND in a mount namespace of its own in which every /dev/ttyS* is
# /dev/null, and refuses to run it unless that holds.
#
# Usage: scripts/hide-serial-consoles.sh COMMAND [ARGS...]
#
# At every start Wine links COM1..COMn to /dev/ttyS0..n, and on our build
# machines /dev/ttyS0 is the machine's own console: every Wine process of the
# project starts through here. Needs root (for the namespace).
set -euo pipefail
[ $# -ge 1 ] || { sed -n '5s/^# //p' "$0" >&2; exit 2; }
# shellcheck disable=SC2016  # the inner script expands its own variables
exec unshare --mount --propagation private bash -c '
  set -euo pipefail
  null=$(stat -c %t:%T /dev/null)
  for t in /dev/ttyS[0-9]*; do
    [ -e "$t" ] || continue
    mount --bind /dev/null "$t"
    [ "$(stat -L -c %t:%T "$t")" = "$null" ] || { echo "hide-serial-consoles: $t is not masked" >&2; exit 1; }
  done
  exec "$@"
' hide-serial-consoles "$@"
