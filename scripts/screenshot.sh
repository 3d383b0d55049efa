#!/usr/bin/env bash
# Renews doc/screenshot.png: the program with received pictures, taken under
# Xvfb (no display needed). It builds what is missing, starts the program and
# trvsim on a pseudo-terminal, opens the connection with Ctrl-O as a user
# would, waits until the test screens have arrived, switches the picture in
# front to printable colours (View > Printable Colours, from the keyboard; the
# picture shows fitted to its window, enlarged) and photographs the screen.
#
#   scripts/screenshot.sh [OUTPUT.png]      (default: doc/screenshot.png)
#
# Needs: xvfb, xauth, xdotool, imagemagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=${1:-doc/screenshot.png}
case "$out" in /*) ;; *) out="$top/$out" ;; esac
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
size=${GRABIX_SCREENSHOT_SIZE:-1024x768}

if [ -z "${GRABIX_SCREENSHOT_DISPLAY:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || {
      echo "screenshot: $tool is missing; run scripts/install-deps.sh as root" >&2
      exit 1
    }
  done
  if [ ! -x "$build/grabix" ] || [ ! -x "$build/trvsim" ]; then
    BUILD_DIR=$build ./scripts/build.sh
  fi
  # A private X server of our own; the same script does the rest inside it.
  exec xvfb-run -a -s "-screen 0 ${size}x24" env GRABIX_SCREENSHOT_DISPLAY=1 BUILD_DIR="$build" \
    "$0" "$out"
fi

work=$(mktemp -d /tmp/trv.XXXX)
link=$work/ttyTRV
sim_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot: $*" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

# The built-in test screens once, at a quick line rate so the run is short.
"$build/trvsim" --pty "$link" --baud 921600 --count 1 --interval 0.5 >"$work/trvsim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -L "$link" ] && break; sleep 0.1; done
[ -L "$link" ] || fail "trvsim did not make $link"

(cd "$build" && exec ./grabix -l 1 -p "$link") >"$work/grabix.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 1 150); do
  window=$(xdotool search --onlyvisible --name '^TRV Screendump Utility$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "grabix ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "the main window did not appear"

# No window manager: place the window over the whole screen ourselves.
xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
sleep 0.5
xdotool windowfocus "$window" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers ctrl+o

# trvsim says so when the last picture is on the line (and keeps the line
# open, as the instrument does).
for _ in $(seq 1 600); do
  grep -q 'all dumps sent' "$work/trvsim.log" && break
  kill -0 "$sim_pid" 2>/dev/null || fail "trvsim ended early"
  kill -0 "$app_pid" 2>/dev/null || fail "grabix ended while receiving"
  sleep 0.1
done
grep -q 'all dumps sent' "$work/trvsim.log" || fail "the pictures did not arrive (did Ctrl-O open $link?)"
sleep 1.5  # the last receive ticks and repaint

# View > Printable Colours for the picture in front, through the menu's
# keys as a user would.
xdotool key --clearmodifiers alt+v
sleep 0.5
xdotool key --clearmodifiers c
sleep 1

mkdir -p "$(dirname "$out")"
import -window root "$work/shot.png"
# A screen of one colour means nothing was drawn.
colours=$(identify -format '%k' "$work/shot.png")
[ "$colours" -gt 16 ] || fail "the screenshot has only $colours colours"
mv "$work/shot.png" "$out"
echo "screenshot: wrote $out ($size, $colours colours)"
