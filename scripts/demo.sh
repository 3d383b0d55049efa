#!/usr/bin/env bash
# The demo for a new user: installs what is missing (as root), builds what
# the demo runs (grabix, trvsim, the catalogs and help books; scripts/test.sh
# builds the tests and benchmarks), then starts grabix together with trvsim,
# which plays a TRV instrument on a pseudo-terminal. The port name is already
# set: click the plug button (or File > Open COM, Ctrl-O) and the test screens
# arrive one after the other, growing at the instrument's line rate. Closing
# grabix ends the demo.
#
#   scripts/demo.sh [trvsim options and pictures]
#
# Extra arguments go to trvsim, for example your own pictures:
#   scripts/demo.sh --bpp 3 photo.jpg
# Environment: BUILD_DIR (default build), DEMO_LINK (the port's name; default
# a fresh name below /tmp), DEMO_COMMAND (the command the hints name; default
# this script as it was started).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac

command=${DEMO_COMMAND:-$0}

./scripts/install-deps.sh
BUILD_DIR=$build BUILD_TARGETS="grabix trvsim grabix_catalogs grabix_helpbooks" ./scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<EOF

Built in $build. There is no display here (DISPLAY is not set), so the demo
cannot show its window. To run it anyway under a virtual X server:

  Xvfb :99 -screen 0 1024x768x24 &
  DISPLAY=:99 $command &
  sleep 10   # then "click" the plug button (Ctrl-O in the program's window):
  DISPLAY=:99 xdotool search --onlyvisible --name '^TRV Screendump Utility\$' windowfocus key ctrl+o
  sleep 20; DISPLAY=:99 import -window root demo.png

and look at demo.png. scripts/screenshot.sh does all of this by itself and
writes doc/screenshot.png.
On a machine with a desktop, run $command there.
EOF
  exit 0
fi

work=""
if [ -n "${DEMO_LINK:-}" ]; then
  link=$DEMO_LINK
else
  work=$(mktemp -d /tmp/trv.XXXX)
  link=$work/ttyTRV
fi
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Without arguments: the built-in test screens, again and again, at the
# instrument's 115200 baud.
if [ $# -eq 0 ]; then set -- --count 0 --interval 3; fi
"$build/trvsim" --pty "$link" "$@" &
sim_pid=$!
for _ in $(seq 1 100); do [ -L "$link" ] && break; sleep 0.1; done
if [ ! -L "$link" ]; then
  echo "demo: trvsim did not start (see its message above)" >&2
  exit 1
fi

cat <<EOF

  grabix starts with the port $link, where trvsim plays the instrument.
  Click the plug button (or File > Open COM, Ctrl-O) to connect: each test
  screen then appears in a window of its own while it arrives.
  Close grabix to end the demo.

EOF
# Started by its path in the build directory, it finds its catalogs and help
# books there.
"$build/grabix" -p "$link"
