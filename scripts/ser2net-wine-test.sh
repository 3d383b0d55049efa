#!/usr/bin/env bash
# Runs the Windows network port test under Wine against ser2net on the Linux
# side: ser2net (fetched by scripts/ser2net-fetch.sh, never installed) with an
# RFC 2217 and a raw accepter on 127.0.0.1, each in front of a
# pseudo-terminal whose master scripts/serial-peer.py holds (it sends every
# byte back). The program gets the names in GRABIX_TEST_RFC2217,
# GRABIX_TEST_SOCKET and a port nothing listens on in GRABIX_TEST_UNUSED.
# Wine runs through scripts/wine-run.sh (/dev/ttyS* hidden). Needs root.
# Usage: scripts/ser2net-wine-test.sh PROGRAM.exe [ARGS...]
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }
repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
program=$(readlink -f "$1")
shift
build=$(dirname "$program")
[ "$(basename "$build")" = tests ] && build=$(dirname "$build")
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}

"$repo/scripts/ser2net-fetch.sh" "$build/ser2net" >/dev/null
work=$(mktemp -d /tmp/grabix-ser2net-wine-XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
listening() {  # listening PORT: true when something listens on 127.0.0.1:PORT
  grep -q "0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp
}

for line in telnet raw; do
  /usr/bin/python3 "$repo/scripts/serial-peer.py" "$work/line-$line" --log "$work/peer-$line.log" &
  pids+=($!)
done
for _ in $(seq 100); do
  [ -L "$work/line-telnet" ] && [ -L "$work/line-raw" ] && break
  sleep 0.1
done
[ -L "$work/line-telnet" ] && [ -L "$work/line-raw" ] || { echo "ser2net-wine-test: no lines" >&2; exit 1; }

telnet_port=$(free_port)
raw_port=$(free_port)
unused_port=$(free_port)
cat >"$work/ser2net.yaml" <<CONFIG
connection: &telnet
  accepter: telnet(rfc2217),tcp,127.0.0.1,$telnet_port
  connector: serialdev,$work/line-telnet,9600n81,local
connection: &raw
  accepter: tcp,127.0.0.1,$raw_port
  connector: serialdev,$work/line-raw,9600n81,local
CONFIG
"$build/ser2net/ser2net" -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" \
  >"$work/ser2net.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  listening "$telnet_port" && listening "$raw_port" && break
  sleep 0.1
done
listening "$telnet_port" && listening "$raw_port" ||
  { echo "ser2net-wine-test: ser2net did not start:" >&2; cat "$work/ser2net.log" >&2; exit 1; }

export GRABIX_TEST_RFC2217=rfc2217://127.0.0.1:$telnet_port
export GRABIX_TEST_SOCKET=socket://127.0.0.1:$raw_port
export GRABIX_TEST_UNUSED=$unused_port
rc=0
timeout --kill-after=10 300 "$repo/scripts/wine-run.sh" "$program" "$@" || rc=$?
exit "$rc"
